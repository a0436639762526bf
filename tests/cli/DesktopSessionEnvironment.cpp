// SPDX-License-Identifier: GPL-3.0-or-later
// Every test of this program runs with desktop services of its own, so the
// tool never reads or changes the user's settings and secrets.

#include "PrivateDesktopSession.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class DesktopSessionEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_session = std::make_unique<velloquin::test::PrivateDesktopSession>(
            velloquin::test::PrivateDesktopSession::SecretService::Running);
    }
    void TearDown() override { m_session.reset(); }

private:
    std::unique_ptr<velloquin::test::PrivateDesktopSession> m_session;
};

[[maybe_unused]] testing::Environment* const kDesktopSession =
    testing::AddGlobalTestEnvironment(new DesktopSessionEnvironment);

} // namespace

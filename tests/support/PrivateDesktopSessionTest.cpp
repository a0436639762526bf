// SPDX-License-Identifier: GPL-3.0-or-later
// The private desktop session ends what it started before it removes the
// folders those processes write in.

#include "PrivateDesktopSession.h"

#include "EndProcesses.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using velloquin::test::PrivateDesktopSession;
using velloquin::test::processHasEnded;

TEST(PrivateDesktopSession, ItsServicesHaveExitedWhenItsFoldersAreRemoved) {
    std::optional<PrivateDesktopSession> session(std::in_place, PrivateDesktopSession::SecretService::Running);
    const auto processes = session->serviceProcesses();
    const auto root = session->configFolder().parent_path();
    ASSERT_GE(processes.size(), 2U) << "the bus and the keyring";
    for (const pid_t pid : processes) {
        ASSERT_FALSE(processHasEnded(pid)) << "process " << pid << " ended before the session did";
    }

    session.reset();

    for (const pid_t pid : processes) {
        EXPECT_TRUE(processHasEnded(pid)) << "process " << pid << " still runs";
    }
    EXPECT_FALSE(std::filesystem::exists(root)) << root;
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyReserve.h"

#include <sodium.h>

namespace velloquin::ui {

namespace {

bool samePassword(const SecretBuffer& stored, std::string_view password) {
    return stored.size() == password.size() &&
           sodium_memcmp(stored.view().data(), password.data(), password.size()) == 0;
}

} // namespace

TKeyReserve::~TKeyReserve() {
    discard();
}

void TKeyReserve::discard() {
    if (m_key.valid()) {
        m_key.wait(); // the derivation reads the stored password
        m_key = {};
    }
    m_password.reset();
}

void TKeyReserve::prepare(std::string_view password) {
    if (m_key.valid() && m_password && samePassword(*m_password, password)) {
        return;
    }
    discard();
    m_password.emplace(password);
    m_key = std::async(std::launch::async, [password = m_password->view()] { return prepareKey(password); });
}

PreparedKey TKeyReserve::take(std::string_view password) {
    if (m_key.valid() && m_password && samePassword(*m_password, password)) {
        PreparedKey key = m_key.get();
        m_password.reset();
        return key;
    }
    discard();
    return prepareKey(password);
}

} // namespace velloquin::ui

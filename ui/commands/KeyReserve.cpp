// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyReserve.h"

#include <sodium.h>

namespace velloquin::ui {

namespace {

// Sizes are compared first, so sodium_memcmp never reads past the shorter one; its comparison time
// does not depend on where the bytes differ.
bool samePassword(const SecretBuffer& stored, std::string_view password) {
    return stored.size() == password.size() &&
           sodium_memcmp(stored.view().data(), password.data(), password.size()) == 0;
}

std::future<PreparedKey> derivation(std::launch policy, std::shared_ptr<const SecretBuffer> password) {
    // The lambda holds its own reference to the password, so the buffer lives until the derivation
    // ends even after the reserve drops it.
    return std::async(policy, [password = std::move(password)] { return prepareKey(password->view()); });
}

} // namespace

TKeyReserve::~TKeyReserve() {
    discard();
}

void TKeyReserve::discard() {
    if (m_key.valid()) {
        m_key.wait(); // a key made for one password is never handed to another
        m_key = {};
    }
    m_password.reset();
}

void TKeyReserve::prepare(std::string_view password) {
    if (m_key.valid() && m_password && samePassword(*m_password, password)) {
        return;
    }
    discard();
    m_password = std::make_shared<const SecretBuffer>(password);
    m_key = derivation(std::launch::async, m_password);
}

std::future<PreparedKey> TKeyReserve::take(std::string_view password) {
    if (m_key.valid() && m_password && samePassword(*m_password, password)) {
        m_password.reset();
        // Moving the future out leaves m_key invalid, so the next prepare starts a fresh
        // derivation: each reserved key serves one encryption.
        return std::move(m_key);
    }
    discard();
    // Deferred: the derivation runs on whichever thread first calls get on the future.
    return derivation(std::launch::deferred, std::make_shared<const SecretBuffer>(password));
}

} // namespace velloquin::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EncryptionFormat.h"
#include "SecretBuffer.h"
#include "WindowContext.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace velloquin::ui {

class TCryptCommands;
class TExtractPage;
class THidePage;

// The actions of the Hide and Extract pages: hiding the editor's text or an
// embed file in a copy of a carrier, and extracting it again, both off the
// window's thread through the encryption commands' job runner.
class THidingCommands {
public:
    THidingCommands(const TWindowContext& context, TCryptCommands& crypt, THidePage* hidePage,
                    TExtractPage* extractPage);

    void btnEncryptClick();
    void btnExtractFileClick();

private:
    // Refuses a special password shorter than the marker needs, as the pages do.
    bool checkSpecialPassword(const QString& specialPassword);
    // The same, and a new message's special password equal to the protected password.
    bool checkSpecialPasswordForHiding(const QString& specialPassword);
    // A protected message's special password that is easy to guess is used
    // only when the user says so: one Argon2id run tests a guess at it
    // against every carrier hidden with the same protected password.
    bool acceptSpecialPasswordStrength(const QString& specialPassword);
    // After no message was found: the protected password a message was hidden
    // with, when it is not the stored one; none when the user gives up.
    std::shared_ptr<const SecretBuffer> askMessagePassword(bool protectedPasswordStored);
    // `compatibleAccepted`: the user agreed to read a compatible message.
    // `ownPassword`: the message's own protected password, in place of "pp".
    void startExtraction(bool compatibleAccepted, const std::shared_ptr<const SecretBuffer>& ownPassword);
    void showExtractedMessage(const QString& outputPath, std::uint64_t size, TEncryptionFormat format);

    TWindowContext m_context;
    TCryptCommands& m_crypt;
    THidePage* m_hidePage;
    TExtractPage* m_extractPage;
};

} // namespace velloquin::ui

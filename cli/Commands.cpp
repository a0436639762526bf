#include "Commands.h"

#include "CommandSecrets.h"
#include "HidingCommands.h"
#include "ProgramCipher.h"
#include "SecretInput.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "StoredSettings.h"
#include "TerminalProgress.h"
#include "TextLines.h"
#include "Twofish.h"
#include "WholeFile.h"

namespace velloquin::cli {

namespace {

// The cipher set up the way the window uses it: CBC, 128-bit key, radix-64 text,
// key from the cipher key, IV from the password ("ep" to encrypt, "dp" to decrypt).
void prepareCipher(TTwofish& cipher, const Arguments& arguments, std::string_view passwordKey) {
    const SecretBuffer key = cipherKeyFor(arguments);
    const SecretBuffer password = secretFor(arguments.passwordFile, passwordKey, "password");
    prepareProgramCipher(cipher, key.view(), password.view());
}

void runTextPass(const Arguments& arguments, void (*pass)(TTwofish&, std::vector<std::string>&),
                 std::string_view passwordKey) {
    const std::string input = arguments.operands.empty() ? "-" : arguments.operands[0];
    const std::string output = arguments.operands.size() < 2 ? "-" : arguments.operands[1];
    refuseTwoReadersOfStandardInput(arguments, input == "-");

    TTwofish cipher;
    prepareCipher(cipher, arguments, passwordKey);
    SecretString text = readWholeFile(input);
    const WipeOnExit wipeText(text.data(), text.size());
    std::vector<std::string> lines = splitLines(text);
    pass(cipher, lines);
    cipher.Burn();
    std::string result = joinLines(lines);
    const WipeOnExit wipeResult(result.data(), result.size());
    for (auto& line : lines) {
        secureWipe(line.data(), line.size());
    }
    writeWholeFile(output, result);
}

void runFilePass(const Arguments& arguments, void (TTwofish::*operation)(const std::string&, const std::string&),
                 std::string_view passwordKey) {
    refuseTwoReadersOfStandardInput(arguments, arguments.operands[0] == "-");
    TTwofish cipher;
    prepareCipher(cipher, arguments, passwordKey);
    const std::string input = arguments.operands[0] == "-" ? "/dev/stdin" : arguments.operands[0];
    const std::string output = arguments.operands[1] == "-" ? "/dev/stdout" : arguments.operands[1];
    TTerminalProgress progress(showsProgress(arguments));
    cipher.FileProgress = [&progress](std::uint64_t done, std::uint64_t total) {
        return progress(done, total);
    };
    (cipher.*operation)(input, output);
    cipher.Burn();
}

void encryptFile(const Arguments& arguments) {
    runFilePass(arguments, &TTwofish::EncryptFile, settings::kEncryptionPassword);
}
void decryptFile(const Arguments& arguments) {
    runFilePass(arguments, &TTwofish::DecryptFile, settings::kDecryptionPassword);
}
void encryptText(const Arguments& arguments) {
    runTextPass(arguments, encryptLines, settings::kEncryptionPassword);
}
void decryptText(const Arguments& arguments) {
    runTextPass(arguments, decryptLines, settings::kDecryptionPassword);
}

constexpr std::string_view kSecretLines =
    "  --password-file FILE  read the password from FILE (- for standard input); without\n"
    "                        it the stored password is used (\"ep\" to encrypt, \"dp\" to\n"
    "                        decrypt), or asked for on the terminal when none is stored\n"
    "  --key-file FILE       read the cipher key from FILE (- for standard input);\n"
    "                        without it the stored cipher key (\"ck\") is used, or\n"
    "                        \"Velloquin\" when none is stored\n";

constexpr std::string_view kHidingLines =
    "  --special-file FILE   read the special password from FILE (- for standard\n"
    "                        input); without it it is asked for on the terminal\n"
    "  --password-file FILE  read the password from FILE: it makes the marker, and\n"
    "                        encrypts (hide) or decrypts (extract) the message;\n"
    "                        without it the stored \"ep\" is used, or asked for\n"
    "  --decrypt-password-file FILE\n"
    "                        extract: decrypt the message with this password instead;\n"
    "                        without either file the stored \"dp\" is used, or asked for\n"
    "  --key-file FILE       read the cipher key from FILE (- for standard input);\n"
    "                        without it the stored cipher key (\"ck\") is used\n";

constexpr std::string_view kProgressLines =
    "  -q, --quiet           no progress line on standard error\n"
    "  --progress            the progress line also when standard error is no terminal\n";

constexpr std::string_view kHelpOnly = "  -h, --help            show this help\n";

const std::string kSecretOptions = std::string(kSecretLines).append(kHelpOnly);
const std::string kFileOptions = std::string(kSecretLines).append(kProgressLines).append(kHelpOnly);
const std::string kHidingOptions = std::string(kHidingLines).append(kProgressLines).append(kHelpOnly);

} // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"encrypt-file", "encrypt-file [OPTIONS] INPUT OUTPUT",
         "Encrypts the file INPUT into OUTPUT (Twofish-128, CBC; the whole file padded\n"
         "once, no header). OUTPUT appears only when the whole file is done.\n",
         kFileOptions, 2, 2, encryptFile},
        {"decrypt-file", "decrypt-file [OPTIONS] INPUT OUTPUT",
         "Decrypts the file INPUT, written by encrypt-file, into OUTPUT. A damaged file,\n"
         "or one encrypted with another cipher key, is refused and no OUTPUT is written.\n"
         "A wrong password cannot be detected: it garbles only the first 16 bytes.\n"
         "When INPUT is a pipe (or -, not redirected from a file) and OUTPUT is standard\n"
         "output, a pipe or a device, a damaged end is found only after the output\n"
         "before it was written, and that output cannot be taken back.\n",
         kFileOptions, 2, 2, decryptFile},
        {"encrypt-text", "encrypt-text [OPTIONS] [INPUT [OUTPUT]]",
         "Encrypts a text line by line into the radix-64 text form, as the editor does:\n"
         "one line of output per line of input, chained from line to line, empty lines\n"
         "kept empty, lines joined by CR LF. INPUT and OUTPUT default to standard input\n"
         "and output (also when given as -).\n",
         kSecretOptions, 0, 2, encryptText},
        {"decrypt-text", "decrypt-text [OPTIONS] [INPUT [OUTPUT]]",
         "Decrypts a text written by encrypt-text, line by line. When a line cannot be\n"
         "decrypted its number is reported and nothing is written. INPUT and OUTPUT\n"
         "default to standard input and output (also when given as -).\n",
         kSecretOptions, 0, 2, decryptText},
        {"hide", "hide [OPTIONS] CARRIER EMBED OUTPUT",
         "Writes OUTPUT: a copy of CARRIER followed by a marker made from the special\n"
         "password and the bytes of EMBED (- for standard input), encrypted line by line.\n"
         "Whatever EMBED holds, text or not, extract gives the same bytes back. OUTPUT\n"
         "appears only when it is complete; it cannot be CARRIER or EMBED.\n",
         kHidingOptions, 3, 3, hideCommand},
        {"extract", "extract [OPTIONS] CARRIER OUTPUT",
         "Finds the marker of the special password in CARRIER and writes the message\n"
         "hidden after it to OUTPUT (- for standard output), decrypted under the\n"
         "decryption password. All or nothing: when no message is found, or a line\n"
         "cannot be decrypted, nothing is written.\n",
         kHidingOptions, 2, 2, extractCommand},
        {"settings", "settings get KEY | set KEY | list",
         "Reads and stores the settings the window uses. 'get' prints a value (n/a when\n"
         "none is stored); 'set' reads the value from standard input, or asks for it on\n"
         "the terminal without echo, never from the command line; 'list' shows the\n"
         "stored values, and of the secrets only their names.\n"
         "\n"
         "Secrets (ep and dp, the passwords; ck, the cipher key) are kept in the\n"
         "desktop's secret store and nowhere else: without one answering they cannot be\n"
         "set. The others (cboFontFace, cboFontColor, seFontSz, wd, ht) are kept in the\n"
         "user's settings file.\n",
         kHelpOnly, 1, 3,
         [](const Arguments& arguments) {
             storedSettings().runSettingsCommand(arguments);
         }},
    };
    return table;
}

} // namespace velloquin::cli

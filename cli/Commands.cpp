#include "Commands.h"

#include "SecretInput.h"
#include "SecureWipe.h"
#include "TextLines.h"
#include "Twofish.h"
#include "WholeFile.h"

namespace velloquin::cli {

namespace {

// The application title, which is also the default cipher key.
constexpr std::string_view kDefaultCipherKey = "Velloquin";

// A string wiped when it goes out of scope.
struct Secret {
    std::string value;
    explicit Secret(std::string text) : value(std::move(text)) {}
    ~Secret() { secureWipe(value.data(), value.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// The cipher set up the way the window uses it: CBC, 128-bit key, radix-64 text,
// key from the cipher key, IV from the password.
void prepareCipher(TTwofish& cipher, const Arguments& arguments) {
    Secret key(arguments.keyFile ? readSecretFile(*arguments.keyFile) : std::string(kDefaultCipherKey));
    Secret password(arguments.passwordFile ? readSecretFile(*arguments.passwordFile) : promptSecret("password"));
    cipher.CipherMode = TCipherMode::CBC;
    cipher.KeySize = TKeySize::Small128;
    cipher.StringMode = TStringMode::smEncode;
    cipher.Burn();
    cipher.SetKeyString(key.value);
    cipher.SetIVString(password.value);
}

void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput) {
    const bool secretFromStandardInput =
        (arguments.passwordFile && *arguments.passwordFile == "-") || (arguments.keyFile && *arguments.keyFile == "-");
    if (inputIsStandardInput && secretFromStandardInput) {
        throw UsageError("standard input cannot hold both the input and a secret; give the input as a file");
    }
}

void runTextPass(const Arguments& arguments, void (*pass)(TTwofish&, std::vector<std::string>&)) {
    const std::string input = arguments.operands.empty() ? "-" : arguments.operands[0];
    const std::string output = arguments.operands.size() < 2 ? "-" : arguments.operands[1];
    refuseTwoReadersOfStandardInput(arguments, input == "-");

    TTwofish cipher;
    prepareCipher(cipher, arguments);
    Secret text(readWholeFile(input));
    std::vector<std::string> lines = splitLines(text.value);
    pass(cipher, lines);
    cipher.Burn();
    Secret result(joinLines(lines));
    for (auto& line : lines) {
        secureWipe(line.data(), line.size());
    }
    writeWholeFile(output, result.value);
}

void runFilePass(const Arguments& arguments, void (TTwofish::*operation)(const std::string&, const std::string&)) {
    refuseTwoReadersOfStandardInput(arguments, arguments.operands[0] == "-");
    TTwofish cipher;
    prepareCipher(cipher, arguments);
    const std::string input = arguments.operands[0] == "-" ? "/dev/stdin" : arguments.operands[0];
    const std::string output = arguments.operands[1] == "-" ? "/dev/stdout" : arguments.operands[1];
    (cipher.*operation)(input, output);
    cipher.Burn();
}

void encryptFile(const Arguments& arguments) {
    runFilePass(arguments, &TTwofish::EncryptFile);
}
void decryptFile(const Arguments& arguments) {
    runFilePass(arguments, &TTwofish::DecryptFile);
}
void encryptText(const Arguments& arguments) {
    runTextPass(arguments, encryptLines);
}
void decryptText(const Arguments& arguments) {
    runTextPass(arguments, decryptLines);
}

constexpr std::string_view kSecretOptions =
    "  --password-file FILE  read the password from FILE (- for standard input); without\n"
    "                        it the password is asked for on the terminal\n"
    "  --key-file FILE       read the cipher key from FILE (- for standard input);\n"
    "                        the default key is \"Velloquin\"\n"
    "  -h, --help            show this help\n";

} // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"encrypt-file", "encrypt-file [OPTIONS] INPUT OUTPUT",
         "Encrypts the file INPUT into OUTPUT (Twofish-128, CBC; the whole file padded\n"
         "once, no header). OUTPUT appears only when the whole file is done.\n",
         2, 2, encryptFile},
        {"decrypt-file", "decrypt-file [OPTIONS] INPUT OUTPUT",
         "Decrypts the file INPUT, written by encrypt-file, into OUTPUT. A wrong password\n"
         "or a damaged file is reported and no OUTPUT is written.\n",
         2, 2, decryptFile},
        {"encrypt-text", "encrypt-text [OPTIONS] [INPUT [OUTPUT]]",
         "Encrypts a text line by line into the radix-64 text form, as the editor does:\n"
         "one line of output per line of input, chained from line to line, empty lines\n"
         "kept empty, lines joined by CR LF. INPUT and OUTPUT default to standard input\n"
         "and output (also when given as -).\n",
         0, 2, encryptText},
        {"decrypt-text", "decrypt-text [OPTIONS] [INPUT [OUTPUT]]",
         "Decrypts a text written by encrypt-text, line by line. When a line cannot be\n"
         "decrypted its number is reported and nothing is written. INPUT and OUTPUT\n"
         "default to standard input and output (also when given as -).\n",
         0, 2, decryptText},
    };
    return table;
}

std::string_view secretOptionsHelp() {
    return kSecretOptions;
}

} // namespace velloquin::cli

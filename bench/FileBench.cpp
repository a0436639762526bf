// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: EncryptFile and DecryptFile of a 256 MiB file against cp (the
// I/O floor) and gpg doing the same job with Twofish; and the peak memory of
// velloquin-cli on a 1 KiB and a 1 GiB file.
#include "Peers.h"
#include "Registration.h"
#include "Twofish.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kFileSize = 256 * kMiB;

// A new folder below `parent`, removed with everything in it at the end.
class OwnedFolder {
public:
    explicit OwnedFolder(const fs::path& parent) {
        std::string pattern = (parent / "velloquin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder in " + parent.string());
        }
        m_path = pattern;
    }
    ~OwnedFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A scratch folder with the input files, made once and removed at exit.
class Scratch {
public:
    static Scratch& instance() {
        static Scratch scratch;
        return scratch;
    }
    fs::path path(const std::string& name) const { return m_folder.path() / name; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Scratch() : m_folder(fs::temp_directory_path()) {
        std::ofstream(path("password")) << "bench password\n";
        std::ofstream(path("key")) << "Velloquin\n";
        fs::create_directory(path("gnupg"));
        fs::permissions(path("gnupg"), fs::perms::owner_all);
    }
    OwnedFolder m_folder;
};

fs::path inputOfSize(std::size_t size) {
    const fs::path file = Scratch::instance().path("input-" + std::to_string(size));
    if (!fs::exists(file)) {
        std::mt19937_64 generator(size);
        std::vector<std::uint64_t> chunk(kMiB / 8);
        std::ofstream out(file, std::ios::binary);
        for (std::size_t written = 0; written < size; written += kMiB) {
            for (auto& word : chunk) {
                word = generator();
            }
            out.write(reinterpret_cast<const char*>(chunk.data()),
                      static_cast<std::streamsize>(std::min(kMiB, size - written)));
        }
    }
    return file;
}

// Reads a file once, so that every tool finds its input in the page cache:
// the engine writes large outputs past it.
void intoPageCache(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> chunk(kMiB);
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
}

// Runs a program and returns the peak resident size of the child, in KiB.
long runProgram(const std::vector<std::string>& argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::setenv("GNUPGHOME", Scratch::instance().path("gnupg").c_str(), 1);
        // What a program prints (gpg's and the tool's versions) would bury the report.
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return usage.ru_maxrss;
}

// Every tool writes a new file each run, and starts with no dirty data of an
// earlier run still queued for the disk, so that no tool pays for another's
// write-back or for freeing the previous output.
void startFromQuietDisk(benchmark::State& state, const std::string& output) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(output, ignored);
    ::sync();
    state.ResumeTiming();
}

void prepare(velloquin::TTwofish& cipher) {
    cipher.CipherMode = velloquin::TCipherMode::CBC;
    cipher.Burn();
    cipher.SetKeyString("Velloquin");
    cipher.SetIVString("bench password");
}

// Times `run` once per iteration, each writing `output` anew from a quiet disk.
template <typename Run>
void timeWholeFile(benchmark::State& state, const std::string& output, Run&& run, std::size_t size = kFileSize) {
    for (auto _ : state) {
        startFromQuietDisk(state, output);
        run();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// A file of `size` plain bytes encrypted by our engine, for the decryption runs.
std::string velloquinEncrypted(std::size_t size = kFileSize) {
    const auto encrypted = Scratch::instance().path("encrypted-input-" + std::to_string(size)).string();
    if (!fs::exists(encrypted)) {
        velloquin::TTwofish cipher;
        prepare(cipher);
        cipher.EncryptFile(inputOfSize(size).string(), encrypted);
        intoPageCache(encrypted);
    }
    return encrypted;
}

void velloquinEncrypt(benchmark::State& state) {
    const auto in = inputOfSize(kFileSize).string();
    const auto out = Scratch::instance().path("encrypted").string();
    velloquin::TTwofish cipher;
    timeWholeFile(state, out, [&] {
        prepare(cipher);
        cipher.EncryptFile(in, out);
    });
}

void velloquinDecrypt(benchmark::State& state) {
    const auto in = velloquinEncrypted();
    const auto out = Scratch::instance().path("decrypted").string();
    velloquin::TTwofish cipher;
    timeWholeFile(state, out, [&] {
        prepare(cipher);
        cipher.DecryptFile(in, out);
    });
}

// The same decryption streamed through libgcrypt in 1 MiB pieces and synced,
// as the engine's output is: the peer for file decryption.
void gcryptDecrypt(benchmark::State& state, std::size_t size) {
    const auto in = velloquinEncrypted(size);
    const auto out = Scratch::instance().path("gcrypt-decrypted").string();
    std::uint8_t key[16] = {};
    std::memcpy(key, "Velloquin", 9);
    std::uint8_t iv[16] = {};
    const std::string password = "bench password";
    for (std::size_t i = 0; i < password.size(); ++i) {
        iv[i % 16] ^= static_cast<std::uint8_t>(password[i]);
    }
    std::vector<std::uint8_t> buffer(kMiB);
    timeWholeFile(
        state, out,
        [&] {
            bench::GcryptTwofish cipher(key, GCRY_CIPHER_MODE_CBC);
            cipher.setIV(iv);
            const int input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
            const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ssize_t got = 0;
            while ((got = ::read(input, buffer.data(), buffer.size())) > 0) {
                cipher.run(bench::Direction::Decrypt, buffer.data(), static_cast<std::size_t>(got));
                if (::write(output, buffer.data(), static_cast<std::size_t>(got)) != got) {
                    throw std::runtime_error("cannot write the libgcrypt output");
                }
            }
            ::fsync(output);
            ::close(output);
            ::close(input);
        },
        size);
}

// The whole tool on a large file, against the streamed libgcrypt decryption above.
constexpr std::size_t kLargeFileSize = 1024 * kMiB;

void cliDecryptLarge(benchmark::State& state) {
    const auto out = Scratch::instance().path("cli-decrypted").string();
    const std::vector<std::string> command{VELLOQUIN_CLI_PATH,
                                           "decrypt-file",
                                           "--quiet",
                                           "--password-file",
                                           Scratch::instance().path("password").string(),
                                           "--key-file",
                                           Scratch::instance().path("key").string(),
                                           velloquinEncrypted(kLargeFileSize),
                                           out};
    timeWholeFile(
        state, out, [&] { runProgram(command); }, kLargeFileSize);
}

void copyFile(benchmark::State& state) {
    const auto in = inputOfSize(kFileSize).string();
    const auto out = Scratch::instance().path("copy").string();
    timeWholeFile(state, out, [&] { runProgram({"cp", in, out}); });
}

// gpg with a passphrase file and no agent prompt; `operation` is --symmetric
// with its options, or --decrypt.
std::vector<std::string> gpgCommand(std::initializer_list<const char*> operation, const std::string& output,
                                    const std::string& input) {
    std::vector<std::string> command = {"gpg",
                                        "--batch",
                                        "--yes",
                                        "--quiet",
                                        "--pinentry-mode",
                                        "loopback",
                                        "--passphrase-file",
                                        Scratch::instance().path("password").string()};
    command.insert(command.end(), operation.begin(), operation.end());
    command.insert(command.end(), {"--output", output, input});
    return command;
}

std::vector<std::string> gpgEncryptCommand(const std::string& output) {
    return gpgCommand({"--symmetric", "--cipher-algo", "TWOFISH", "--compress-algo", "none"}, output,
                      inputOfSize(kFileSize).string());
}

void gpgEncrypt(benchmark::State& state) {
    const auto out = Scratch::instance().path("gpg-encrypted").string();
    const auto command = gpgEncryptCommand(out);
    timeWholeFile(state, out, [&] { runProgram(command); });
}

void gpgDecrypt(benchmark::State& state) {
    const auto in = Scratch::instance().path("gpg-encrypted-input").string();
    if (!fs::exists(in)) {
        runProgram(gpgEncryptCommand(in));
    }
    const auto out = Scratch::instance().path("gpg-decrypted").string();
    const auto command = gpgCommand({"--decrypt"}, out, in);
    timeWholeFile(state, out, [&] { runProgram(command); });
}

// Peak resident size of the tool on a small and on a large file: the difference
// shows whether memory grows with the file. Both secrets come from files, so
// the run never waits on the desktop's secret store.
void cliMemory(benchmark::State& state) {
    const auto password = Scratch::instance().path("password").string();
    const auto out = Scratch::instance().path("cli-out").string();
    long small = 0;
    long large = 0;
    for (auto _ : state) {
        small = runProgram({VELLOQUIN_CLI_PATH, "encrypt-file", "--password-file", password, "--key-file", password,
                            inputOfSize(1024).string(), out});
        large = runProgram({VELLOQUIN_CLI_PATH, "encrypt-file", "--password-file", password, "--key-file", password,
                            inputOfSize(1024 * kMiB).string(), out});
    }
    state.counters["rss_1KiB_KiB"] = static_cast<double>(small);
    state.counters["rss_1GiB_KiB"] = static_cast<double>(large);
    state.counters["growth_KiB"] = static_cast<double>(large - small);
}

// Start-up: a program's whole run for almost no work, each time a new process.
void startup(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        runProgram(command);
    }
}

// A 1 KiB decryption with every secret from a file, its output in `folder`.
std::vector<std::string> smallDecryption(const fs::path& folder) {
    const auto password = Scratch::instance().path("password").string();
    const auto encrypted = Scratch::instance().path("small-encrypted").string();
    runProgram({VELLOQUIN_CLI_PATH, "encrypt-file", "--password-file", password, "--key-file", password,
                inputOfSize(1024).string(), encrypted});
    return {VELLOQUIN_CLI_PATH, "decrypt-file", "--password-file", password,
            "--key-file",       password,       encrypted,         (folder / "small-decrypted").string()};
}

// A folder in memory, where syncing the output costs nothing: the start-up
// alone, without the two disk flushes that make a named output durable.
const fs::path& memoryFolder() {
    static const OwnedFolder folder("/dev/shm");
    return folder.path();
}

// The protected format on 1 GiB against age with an X25519 recipient. Our
// output is synced before it is named, so age's output is synced too.
constexpr std::size_t kProtectedSize = 1024 * kMiB;

struct AgeKeys {
    std::string identity;
    std::string recipient;
};

const AgeKeys& ageKeys() {
    static const AgeKeys keys = [] {
        AgeKeys made{Scratch::instance().path("age-identity").string(), {}};
        runProgram({"age-keygen", "-o", made.identity});
        std::ifstream identity(made.identity);
        const std::string marker = "# public key: ";
        for (std::string line; std::getline(identity, line);) {
            if (line.starts_with(marker)) {
                made.recipient = line.substr(marker.size());
            }
        }
        return made;
    }();
    return keys;
}

template <typename Run> void timeProtected(benchmark::State& state, const std::string& output, Run&& run) {
    for (auto _ : state) {
        startFromQuietDisk(state, output);
        run();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProtectedSize));
}

std::vector<std::string> protectedCommand(const std::string& operation, const std::string& input,
                                          const std::string& output) {
    std::vector<std::string> command{VELLOQUIN_CLI_PATH, operation, "--quiet", "--password-file",
                                     Scratch::instance().path("password").string()};
    if (operation == "encrypt-file") {
        command.emplace_back("--protected");
    }
    command.insert(command.end(), {input, output});
    return command;
}

std::string protectedInput(const std::string& name, const std::function<void(const std::string&)>& make) {
    const auto path = Scratch::instance().path(name).string();
    if (!fs::exists(path)) {
        make(path);
        intoPageCache(path);
    }
    return path;
}

void protectedEncryptVelloquin(benchmark::State& state) {
    const auto out = Scratch::instance().path("protected-out").string();
    const auto command = protectedCommand("encrypt-file", inputOfSize(kProtectedSize).string(), out);
    timeProtected(state, out, [&] { runProgram(command); });
}

void protectedDecryptVelloquin(benchmark::State& state) {
    const auto in = protectedInput("protected-in", [](const std::string& path) {
        runProgram(protectedCommand("encrypt-file", inputOfSize(kProtectedSize).string(), path));
    });
    const auto out = Scratch::instance().path("protected-out").string();
    const auto command = protectedCommand("decrypt-file", in, out);
    timeProtected(state, out, [&] { runProgram(command); });
}

void protectedEncryptAge(benchmark::State& state) {
    const auto out = Scratch::instance().path("age-out").string();
    const std::vector<std::string> command{"age", "-r", ageKeys().recipient,
                                           "-o",  out,  inputOfSize(kProtectedSize).string()};
    timeProtected(state, out, [&] {
        runProgram(command);
        runProgram({"sync", out});
    });
}

void protectedDecryptAge(benchmark::State& state) {
    const auto in = protectedInput("age-in", [](const std::string& path) {
        runProgram({"age", "-r", ageKeys().recipient, "-o", path, inputOfSize(kProtectedSize).string()});
    });
    const auto out = Scratch::instance().path("age-out").string();
    const std::vector<std::string> command{"age", "-d", "-i", ageKeys().identity, "-o", out, in};
    timeProtected(state, out, [&] {
        runProgram(command);
        runProgram({"sync", out});
    });
}

// Peak resident size of a protected encryption of 1 KiB and of 1 GiB: Argon2's
// 64 MiB are in both, so the difference shows whether the streaming grows.
void protectedMemory(benchmark::State& state) {
    const auto out = Scratch::instance().path("protected-memory-out").string();
    long small = 0;
    long large = 0;
    for (auto _ : state) {
        small = runProgram(protectedCommand("encrypt-file", inputOfSize(1024).string(), out));
        large = runProgram(protectedCommand("encrypt-file", inputOfSize(kProtectedSize).string(), out));
    }
    state.counters["rss_1KiB_KiB"] = static_cast<double>(small);
    state.counters["rss_1GiB_KiB"] = static_cast<double>(large);
    state.counters["growth_KiB"] = static_cast<double>(large - small);
}

} // namespace

void registerProtectedBenchmarks() {
    const auto wholeFile = [](benchmark::internal::Benchmark* bench) {
        bench->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    wholeFile(benchmark::RegisterBenchmark("protected encrypt/velloquin", protectedEncryptVelloquin));
    wholeFile(benchmark::RegisterBenchmark("protected encrypt/age", protectedEncryptAge));
    wholeFile(benchmark::RegisterBenchmark("protected decrypt/velloquin", protectedDecryptVelloquin));
    wholeFile(benchmark::RegisterBenchmark("protected decrypt/age", protectedDecryptAge));
    benchmark::RegisterBenchmark("memory/velloquin-cli protected", protectedMemory)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void registerFileBenchmarks() {
    const auto startupRun = [](const char* name, const std::vector<std::string>& command) {
        benchmark::RegisterBenchmark(name, [command](benchmark::State& state) { startup(state, command); })
            ->Iterations(300)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    startupRun("startup/gpg --version", {"gpg", "--version"});
    startupRun("startup/velloquin-cli --version", {VELLOQUIN_CLI_PATH, "--version"});
    startupRun("startup/velloquin-cli decrypt-file of 1 KiB", smallDecryption(Scratch::instance().path("")));
    startupRun("startup/velloquin-cli decrypt-file of 1 KiB into memory", smallDecryption(memoryFolder()));
    const auto wholeFile = [](benchmark::internal::Benchmark* bench) {
        bench->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    wholeFile(benchmark::RegisterBenchmark("file encrypt/velloquin", velloquinEncrypt));
    wholeFile(benchmark::RegisterBenchmark("file encrypt/cp", copyFile));
    wholeFile(benchmark::RegisterBenchmark("file encrypt/gpg", gpgEncrypt));
    wholeFile(benchmark::RegisterBenchmark("file decrypt/velloquin", velloquinDecrypt));
    wholeFile(benchmark::RegisterBenchmark("file decrypt/cp", copyFile));
    wholeFile(benchmark::RegisterBenchmark("file decrypt/gpg", gpgDecrypt));
    wholeFile(benchmark::RegisterBenchmark("file decrypt/libgcrypt",
                                           [](benchmark::State& state) { gcryptDecrypt(state, kFileSize); }));
    wholeFile(benchmark::RegisterBenchmark("file decrypt 1 GiB/velloquin", cliDecryptLarge));
    wholeFile(benchmark::RegisterBenchmark("file decrypt 1 GiB/libgcrypt",
                                           [](benchmark::State& state) { gcryptDecrypt(state, kLargeFileSize); }));
    benchmark::RegisterBenchmark("memory/velloquin-cli", cliMemory)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

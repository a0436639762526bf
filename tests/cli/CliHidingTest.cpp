// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli hide and extract as a process.

#include "ProcessRunner.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing::HasSubstr;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::writeFile;

using namespace std::string_literals;

namespace {

class CliHidingTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(m_folder / "pw", "Zq7-encrypt\n");
        writeFile(m_folder / "pp", "Tundra sextant 58 marigold\n");
        writeFile(m_folder / "special", "open sesame!\n");
        writeFile(m_folder / "strong special", "quartz-Heron lullaby 93\n");
        writeFile(m_folder / "key", "my own key");
        writeFile(m_folder / "carrier", velloquin::test::randomBytes(70000, 6));
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    // Inserts the shared secrets right after the first element, so the vector must hold at least
    // the subcommand, and the options end up before the positional arguments. The vector is taken
    // by value because it is changed here. No environment is passed, so tests that set one call
    // runProcess themselves.
    velloquin::test::ProcessResult cli(std::vector<std::string> arguments, const std::string& input = {}) const {
        const std::vector<std::string> secrets = {"--password-file", path("pw"),   "--special-file",
                                                  path("special"),   "--key-file", path("key")};
        arguments.insert(arguments.begin() + 1, secrets.begin(), secrets.end());
        return runProcess(VELLOQUIN_CLI_PATH, arguments, input);
    }
    // The protected format's secrets only: its own password and a special password strong enough for it.
    velloquin::test::ProcessResult protectedCli(std::vector<std::string> arguments, const std::string& input = {},
                                                const std::vector<std::string>& environment = {}) const {
        const std::vector<std::string> secrets = {"--protected-password-file", path("pp"), "--special-file",
                                                  path("strong special")};
        arguments.insert(arguments.begin() + 1, secrets.begin(), secrets.end());
        return runProcess(VELLOQUIN_CLI_PATH, arguments, input, environment);
    }

    // Fresh for each test. The expected file lists in the tests below are written in alphabetical
    // order and name exactly the files SetUp creates plus those a test adds, so a new file here
    // means updating every such list.
    velloquin::test::TemporaryFolder m_folder;
};

TEST_F(CliHidingTest, HiddenBytesComeBackThroughFilesAndStandardStreams) {
    // The s suffix makes this a std::string with its embedded NUL kept; without it the literal
    // would end at \x00. CR, LF and control bytes check that the bytes come back unchanged.
    const std::string hidden = "first line\r\n\r\nbinary \x01\x02\r\x00\n tail\r\n"s;
    writeFile(m_folder / "embed", hidden);
    const auto hide = cli({"hide", path("carrier"), path("embed"), path("out")});
    ASSERT_EQ(hide.exitStatus, 0) << hide.standardError;
    // The carrier's 70000 bytes must stand unchanged at the start of the output, with the hidden
    // data after them.
    EXPECT_EQ(readFile(m_folder / "out").substr(0, 70000), readFile(m_folder / "carrier"));

    // "-" as the output argument sends the extracted bytes to standard output.
    const auto extracted = cli({"extract", path("out"), "-"});
    EXPECT_EQ(extracted.exitStatus, 0) << extracted.standardError;
    EXPECT_EQ(extracted.standardOutput, hidden);

    // "-" in place of the file to embed reads the message from standard input.
    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("piped")}, "from a pipe").exitStatus, 0);
    ASSERT_EQ(cli({"extract", path("piped"), path("back")}).exitStatus, 0);
    EXPECT_EQ(readFile(m_folder / "back"), "from a pipe");
}

TEST_F(CliHidingTest, StandardOutputTakesTheWholeOutput) {
    // This reference output lets each pass of the loop compare the bytes it receives byte for
    // byte. That holds only if the same message, secrets and carrier give the same output each
    // time.
    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("file")}, "the message").exitStatus, 0);
    for (const std::string standardOutput : {"-", "/dev/stdout"}) {
        const auto hide = cli({"hide", path("carrier"), "-", standardOutput}, "the message");
        ASSERT_EQ(hide.exitStatus, 0) << standardOutput << hide.standardError;
        EXPECT_EQ(hide.standardOutput, readFile(m_folder / "file")) << standardOutput;

        const auto extract = cli({"extract", path("file"), standardOutput});
        ASSERT_EQ(extract.exitStatus, 0) << standardOutput << extract.standardError;
        EXPECT_EQ(extract.standardOutput, "the message") << standardOutput;
    }
    // A failed hide sends nothing: the carrier already holds this marker.
    const auto refused = cli({"hide", path("file"), "-", "-"}, "a second message");
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_THAT(refused.standardError, HasSubstr("This carrier already holds a message hidden with this special"));
    // The list has no "embed" because this test never writes one; any temporary file left behind
    // would show up here.
    EXPECT_EQ(m_folder.fileNames(),
              (std::vector<std::string>{"carrier", "file", "key", "pp", "pw", "special", "strong special"}));
}

TEST_F(CliHidingTest, ALargeMessageGoesThroughStandardStreamsAndOutOnlyWhenItAllDecrypts) {
    // Long enough for many reading chunks; the damage near the end would come
    // too late for a message streamed out in one pass.
    const std::string hidden = velloquin::test::randomBytes(3 * 1024 * 1024 + 5, 11);
    for (const bool protectedFormat : {false, true}) {
        SCOPED_TRACE(protectedFormat ? "protected" : "compatible");
        // Picks the helper for the format, so the same steps check both the compatible and the
        // protected format.
        const auto run = [&](const std::vector<std::string>& arguments, const std::string& input = {}) {
            return protectedFormat ? protectedCli(arguments, input) : cli(arguments, input);
        };
        std::vector<std::string> hide = {"hide", path("carrier"), "-", path("out")};
        if (protectedFormat) {
            // Inserted after "hide"; the helper then inserts its secrets before it, so the order
            // stays: subcommand, options, positional arguments.
            hide.insert(hide.begin() + 1, "--protected");
        }
        const auto hiding = run(hide, hidden);
        ASSERT_EQ(hiding.exitStatus, 0) << hiding.standardError;
        const auto back = run({"extract", path("out"), "-"});
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        // EXPECT_TRUE on == keeps a failure from printing two 3 MiB strings, which EXPECT_EQ would
        // do.
        EXPECT_TRUE(back.standardOutput == hidden);

        // The last encrypted line, or the last sealed chunk, cut short.
        const std::string good = readFile(m_folder / "out");
        // Dropping the last 7 bytes and adding a CRLF damages only the end of the message. An
        // empty standard output then shows that nothing is written until the whole message has
        // decrypted.
        writeFile(m_folder / "damaged", good.substr(0, good.size() - 7) + "\r\n");
        const auto refused = run({"extract", path("damaged"), "-"});
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_EQ(refused.standardOutput.size(), 0U);
    }
}

TEST_F(CliHidingTest, ACarrierFromAPipeIsRefused) {
    writeFile(m_folder / "embed", "the message");
    // The carrier's bytes come through the pipe. The tool must still refuse, because /dev/stdin is
    // not a regular file here.
    const auto piped = cli({"hide", "/dev/stdin", path("embed"), path("out")}, readFile(m_folder / "carrier"));
    EXPECT_EQ(piped.exitStatus, 1);
    EXPECT_THAT(piped.standardError, HasSubstr("The carrier file /dev/stdin is not a regular file"));
    // No "out" in the list: a refused hide leaves no output and no leftover file.
    EXPECT_EQ(m_folder.fileNames(),
              (std::vector<std::string>{"carrier", "embed", "key", "pp", "pw", "special", "strong special"}));
}

TEST_F(CliHidingTest, RefusalsWriteNothing) {
    writeFile(m_folder / "back", "previous");
    writeFile(m_folder / "other special", "open sesame?");
    // Calls runProcess directly, since cli would add "special" and the message would then be
    // found. With "other special" nothing matches, so the whole message text is checked.
    const auto notFound = runProcess(VELLOQUIN_CLI_PATH,
                                     {"extract", "--password-file", path("pw"), "--special-file", path("other special"),
                                      "--key-file", path("key"), path("carrier"), path("back")});
    EXPECT_EQ(notFound.exitStatus, 1);
    EXPECT_EQ(notFound.standardError, "velloquin-cli: No hidden message found in " + path("carrier") +
                                          " with this special password. A protected message is found only with its "
                                          "protected password: give it with --protected-password-file FILE.\n");
    // A failed extraction leaves the existing output file as it was.
    EXPECT_EQ(readFile(m_folder / "back"), "previous");

    // The output path is the carrier itself, which must be refused before the carrier could be
    // overwritten.
    const auto sameFile = cli({"hide", path("carrier"), "-", path("carrier")}, "text");
    EXPECT_EQ(sameFile.exitStatus, 1);
    EXPECT_THAT(sameFile.standardError, HasSubstr("is the carrier file"));

    // Both the special password and the message would come from standard input. This ends with
    // status 2, set apart from the status 1 of the refusals above.
    const auto twoReaders =
        runProcess(VELLOQUIN_CLI_PATH, {"hide", "--special-file", "-", path("carrier"), "-", path("out")});
    EXPECT_EQ(twoReaders.exitStatus, 2);
    // Still no "out", and "other special" and "back" are the only files added.
    EXPECT_EQ(m_folder.fileNames(), (std::vector<std::string>{"back", "carrier", "key", "other special", "pp", "pw",
                                                              "special", "strong special"}));
}

// Hiding refuses a carrier that holds a message of the other format under the
// same special password, whenever that format's secrets are known: extraction
// would find the older message first. Known from options, or from the store.
TEST_F(CliHidingTest, AMessageOfTheOtherFormatUnderTheSameSpecialPasswordIsRefused) {
    struct Case {
        const char* name;
        bool olderProtected;
        // When true, the older format's password reaches the newer hide only through the settings
        // store, not as options.
        bool knownFromStore;
    };
    for (const Case& c : {Case{"compatible, then protected; options", false, false},
                          Case{"protected, then compatible; options", true, false},
                          Case{"compatible, then protected; store", false, true},
                          Case{"protected, then compatible; store", true, true}}) {
        SCOPED_TRACE(c.name);
        // The store has no cipher key: the built-in one serves both hidings there.
        std::vector<std::string> compatibleSecrets = {"--password-file", path("pw")};
        if (!c.knownFromStore) {
            // The key file is left out in the store cases. The comment above says the built-in key
            // then serves both hidings.
            compatibleSecrets.insert(compatibleSecrets.end(), {"--key-file", path("key")});
        }
        // A name per case keeps the four passes from reusing each other's files. "once" is the
        // older hide's output and becomes the newer hide's carrier.
        const std::string once = std::string(c.name) + " once";
        const std::string twice = std::string(c.name) + " twice";
        const std::vector<std::string> protectedSecrets = {"--protected-password-file", path("pp")};
        if (c.knownFromStore) {
            // Stores the older format's password under "pp" or "ep" through "settings set",
            // reading its value from standard input.
            const auto stored = runProcess(VELLOQUIN_CLI_PATH, {"settings", "set", c.olderProtected ? "pp" : "ep"},
                                           readFile(m_folder / (c.olderProtected ? "pp" : "pw")));
            ASSERT_EQ(stored.exitStatus, 0) << stored.standardError;
        }
        // The older message, with its own format's secrets given.
        std::vector<std::string> older = {"hide", "--special-file", path("strong special")};
        // The older hide is given only its own format's secrets.
        const auto& olderSecrets = c.olderProtected ? protectedSecrets : compatibleSecrets;
        older.insert(older.end(), olderSecrets.begin(), olderSecrets.end());
        if (c.olderProtected) {
            older.push_back("--protected");
        }
        older.insert(older.end(), {path("carrier"), "-", path(once)});
        ASSERT_EQ(runProcess(VELLOQUIN_CLI_PATH, older, "the older message").exitStatus, 0);

        // The newer one, with its own secrets given and the older format's
        // given as options or else only stored.
        std::vector<std::string> newer = {"hide", "--special-file", path("strong special")};
        // The newer hide is given its own format's secrets; in the options cases the older
        // format's secrets are added just below.
        const auto& newerSecrets = c.olderProtected ? compatibleSecrets : protectedSecrets;
        newer.insert(newer.end(), newerSecrets.begin(), newerSecrets.end());
        if (!c.knownFromStore) {
            newer.insert(newer.end(), olderSecrets.begin(), olderSecrets.end());
        }
        if (!c.olderProtected) {
            newer.push_back("--protected");
        }
        newer.insert(newer.end(), {path(once), "-", path(twice)});
        const auto refused = runProcess(VELLOQUIN_CLI_PATH, newer, "the newer message");
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_THAT(refused.standardError,
                    HasSubstr("This carrier already holds a message hidden with this special password."));
        // No "twice" file means the refusal came before any output was written.
        EXPECT_FALSE(std::filesystem::exists(m_folder / twice));
    }
}

// The protected password never reaches the compatible format through hiding:
// not as the password of a compatible message's marker or lines, not as a
// special password, whose compatible marker gives it away, and not when a
// secret comes through standard input and is needed twice.
TEST_F(CliHidingTest, TheProtectedPasswordNeverServesTheCompatibleFormat) {
    writeFile(m_folder / "embed", "new message");
    // Hides "old message" in the compatible format under "special", with pw and the key file. The
    // refusals below try to reach it with pp.
    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("compatible")}, "old message").exitStatus, 0);
    // Base arguments for every case. --compatible and the key file are present, so the only thing
    // left to refuse is pp being used as a compatible password.
    const std::vector<std::string> compatibleExtract = {"extract",
                                                        "--compatible",
                                                        "--key-file",
                                                        path("key"),
                                                        "--special-file",
                                                        path("special"),
                                                        "--protected-password-file",
                                                        path("pp")};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Standard input for the run; both cases leave it empty.
        std::string input;
        // Checked as a substring of standard error.
        const char* complaint;
    };
    const Case cases[] = {
        {"extract, pp as the decryption password",
         {"--password-file", path("pw"), "--decrypt-password-file", path("pp"), path("compatible"), path("out")},
         "",
         "the decryption password is the same as the protected password"},
        {"extract, pp as the compatible password",
         {"--password-file", path("pp"), path("compatible"), path("out")},
         "",
         "the same as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = compatibleExtract;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto refused = runProcess(VELLOQUIN_CLI_PATH, arguments, c.input);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_THAT(refused.standardError, HasSubstr(c.complaint));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
    }

    // The special password file is the protected password file itself, so the two passwords are
    // equal.
    const auto specialIsProtected =
        runProcess(VELLOQUIN_CLI_PATH,
                   {"hide", "--password-file", path("pw"), "--key-file", path("key"), "--protected-password-file",
                    path("pp"), "--special-file", path("pp"), path("carrier"), "-", path("out")},
                   "message");
    EXPECT_EQ(specialIsProtected.exitStatus, 1);
    EXPECT_THAT(specialIsProtected.standardError,
                HasSubstr("the special password is the same as the protected password"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));

    // The compatible password from standard input is still known when the
    // carrier is searched for its marker: the older message is found.
    const auto overCompatible =
        runProcess(VELLOQUIN_CLI_PATH,
                   {"hide", "--protected", "--protected-password-file", path("pp"), "--password-file", "-",
                    "--key-file", path("key"), "--special-file", path("special"), "--allow-weak-password",
                    path("compatible"), path("embed"), path("out")},
                   "Zq7-encrypt\n");
    EXPECT_EQ(overCompatible.exitStatus, 1);
    EXPECT_THAT(overCompatible.standardError,
                HasSubstr("This carrier already holds a message hidden with this special password."));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
}

// Once a protected password exists, a compatible message, which anyone can
// forge, is read only when the user says so; and it is named whenever it is
// read, unless the user asks for quiet.
TEST_F(CliHidingTest, ACompatibleMessageIsReadOnlyWithConsentOnceAProtectedPasswordExists) {
    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("out")}, "old style").exitStatus, 0);
    // This note must appear whenever a compatible message is read and --quiet is not given.
    const std::string note = "velloquin-cli: note: the hidden message is in the compatible format";
    // No protected password is given or stored yet, so a compatible message is read without
    // --compatible.
    const auto noProtectedPassword = cli({"extract", path("out"), "-"});
    EXPECT_EQ(noProtectedPassword.standardOutput, "old style");
    // runProcess does not attach a terminal, so this shows the note is printed even without one.
    EXPECT_THAT(noProtectedPassword.standardError, HasSubstr(note)) << "named without a terminal";
    EXPECT_EQ(cli({"extract", "--quiet", path("out"), "-"}).standardError, "");

    const std::vector<std::string> givenProtected = {"--protected-password-file", path("pp")};
    // The "given" pass runs first on purpose. After the "stored" pass puts pp in the store, every
    // later extraction would also know a protected password.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "given");
        if (stored) {
            ASSERT_EQ(runProcess(VELLOQUIN_CLI_PATH, {"settings", "set", "pp"}, readFile(m_folder / "pp")).exitStatus,
                      0);
        }
        std::vector<std::string> extract = {"extract", path("out"), path("back")};
        if (!stored) {
            extract.insert(extract.begin() + 1, givenProtected.begin(), givenProtected.end());
        }
        const auto refused = cli(extract);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_THAT(refused.standardError, HasSubstr("it is read only when you ask for it with --compatible"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "back"));

        // Inserted right after "extract", so the same arguments are tried again with consent.
        extract.insert(extract.begin() + 1, "--compatible");
        const auto consented = cli(extract);
        EXPECT_EQ(consented.exitStatus, 0) << consented.standardError;
        EXPECT_THAT(consented.standardError, HasSubstr(note));
        EXPECT_EQ(readFile(m_folder / "back"), "old style");
        // Removing "back" lets the next pass's exists check show that nothing was written.
        std::filesystem::remove(m_folder / "back");
    }
}

// One Argon2id run tests a guess at the special password against every
// carrier: a weak one is refused for a protected message unless allowed. The
// program's name and the other passwords count as words tried first.
TEST_F(CliHidingTest, AWeakSpecialPasswordIsRefusedForAProtectedMessageUnlessAllowed) {
    // The first starts with the program's name, the second is the contents of "pw" repeated, and
    // the third is a common word with digits. All three must be judged easy to guess.
    for (const std::string weak : {"Velloquin2025!", "Zq7-encrypt-Zq7-encrypt", "password1234"}) {
        SCOPED_TRACE(weak);
        // Written without a trailing newline, unlike the passwords made in SetUp.
        writeFile(m_folder / "weak", weak);
        const std::vector<std::string> hide = {"hide",
                                               "--protected",
                                               "--protected-password-file",
                                               path("pp"),
                                               "--password-file",
                                               path("pw"),
                                               "--special-file",
                                               path("weak"),
                                               path("carrier"),
                                               "-",
                                               path("out")};
        const auto refused = runProcess(VELLOQUIN_CLI_PATH, hide, "message");
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_THAT(refused.standardError, HasSubstr("the special password is easy to guess"));
        EXPECT_THAT(refused.standardError, HasSubstr("--allow-weak-password"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));

        std::vector<std::string> allowed = hide;
        // Placed after "hide", before the other options; this is the only change from the refused
        // run.
        allowed.insert(allowed.begin() + 1, "--allow-weak-password");
        EXPECT_EQ(runProcess(VELLOQUIN_CLI_PATH, allowed, "message").exitStatus, 0);
        // The next candidate's exists check needs "out" to be gone.
        std::filesystem::remove(m_folder / "out");
    }
}

// A reader of a pipe: it opens the pipe before the tool, waits until the tool
// has filled it (so that the tool is blocked writing the rest), then looks at
// every file the tool holds open, and reads all.
class PipeReader {
public:
    // The FIFO is opened for reading without blocking, before the tool starts. That works with no
    // writer yet, and it lets the tool's open for writing find a reader. m_thread starts last,
    // after every other member is set.
    PipeReader(std::string fifo, std::filesystem::path temporaryFolder)
        : m_fifo(std::move(fifo)), m_temporaryFolder(std::move(temporaryFolder)),
          m_fd(::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), m_thread([this] { run(); }) {}
    // Stops and joins the thread before closing the descriptor it reads from.
    ~PipeReader() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_fd);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Call after the tool has ended.
    std::string bytes() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_bytes;
    }
    // The tool's open files that are temporary ones: in the temporary folder, or deleted.
    std::vector<std::string> temporaryFilesSeen() const { return m_temporaryFiles; }
    bool sawTheToolBlocked() const { return m_sawBlocked; }

private:
    // Two minutes at most. Until the pipe has been seen full, nothing is read, so the tool fills
    // it and then blocks. The tool's open files are then looked at, once, while it cannot have
    // finished. After that, or once m_stop is set, the pipe is drained in 64 KiB chunks.
    void run() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::string chunk(65536, '\0');
        while (std::chrono::steady_clock::now() < deadline) {
            int queued = 0;
            // FIONREAD gives the bytes queued in the pipe and F_GETPIPE_SZ gives its capacity.
            // Queued bytes at or above the capacity mean a writer would block.
            if (!m_sawBlocked && ::ioctl(m_fd, FIONREAD, &queued) == 0 && queued >= ::fcntl(m_fd, F_GETPIPE_SZ)) {
                m_sawBlocked = true;
                lookAtTheToolsFiles();
            }
            // m_stop also lets a short output that never fills the pipe be drained.
            if (m_sawBlocked || m_stop) {
                const ssize_t got = ::read(m_fd, chunk.data(), chunk.size());
                if (got > 0) {
                    m_bytes.append(chunk.data(), static_cast<std::size_t>(got));
                    continue;
                }
                // On the non-blocking descriptor, 0 means no writer and -1 means nothing to read
                // yet. Either one ends the thread only after stop was asked for, since neither
                // proves the tool is done.
                if (m_stop && got <= 0) {
                    return;
                }
            }
            // Waits up to 20 ms for more data before checking again; after a read that returned
            // data, the loop goes straight on.
            pollfd wait{m_fd, POLLIN, 0};
            ::poll(&wait, 1, 20);
        }
    }
    void lookAtTheToolsFiles() {
        namespace fs = std::filesystem;
        // Each /proc entry is tried. Entries without a readable cmdline give an empty string and
        // are skipped.
        for (const auto& process : fs::directory_iterator("/proc")) {
            std::ifstream commandLine(process.path() / "cmdline");
            const std::string words((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
            // cmdline separates the arguments with NULs, so the two searches look through the
            // whole command line. Needing the FIFO path as well picks out this extraction's own
            // process.
            if (words.find("velloquin-cli") == std::string::npos || words.find(m_fifo) == std::string::npos) {
                continue;
            }
            std::error_code error;
            // The error_code overloads let an unreadable fd folder, or a process that has just
            // ended, yield nothing instead of throwing.
            for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
                const std::string target = fs::read_symlink(fd.path(), error).string();
                // "(deleted)" marks a file that is open but has been unlinked. A path under the
                // watched folder is a named temporary file.
                if (target.find("(deleted)") != std::string::npos || target.starts_with(m_temporaryFolder.string())) {
                    m_temporaryFiles.push_back(target);
                }
            }
        }
    }

    std::string m_fifo;
    std::filesystem::path m_temporaryFolder;
    int m_fd;
    std::atomic<bool> m_stop{false};
    // Set once, by the reader thread only.
    bool m_sawBlocked = false;
    std::string m_bytes;
    std::vector<std::string> m_temporaryFiles;
    // Must stay the last member, so that everything run() touches is built before the thread
    // starts and outlives it.
    std::thread m_thread;
};

// Standard output, a pipe and a device cannot be replaced whole: the message
// is decrypted once with nothing written, then written there. Plaintext never
// goes on the disk, not even into an unnamed temporary file.
TEST_F(CliHidingTest, ExtractionPutsNoPlaintextOnTheDisk) {
    // 1 MiB is more than a pipe holds at once, so the tool has to block while writing to the FIFO.
    const std::string hidden = velloquin::test::randomBytes(1024 * 1024, 21);
    velloquin::test::TemporaryFolder temporary;
    // Sends the tool's temporary files to a folder the test watches, both through PipeReader and
    // through the final empty-folder check.
    const std::vector<std::string> environment = {"TMPDIR=" + temporary.path().string()};
    for (const bool protectedFormat : {false, true}) {
        SCOPED_TRACE(protectedFormat ? "protected" : "compatible");
        std::vector<std::string> hide = {"hide", path("carrier"), "-", path("hidden")};
        if (protectedFormat) {
            hide.insert(hide.begin() + 1, "--protected");
        }
        ASSERT_EQ((protectedFormat ? protectedCli(hide, hidden) : cli(hide, hidden)).exitStatus, 0);
        // The compatible branch calls runProcess itself, since cli passes no environment.
        const auto extract = [&](const std::string& output) {
            if (protectedFormat) {
                return protectedCli({"extract", path("hidden"), output}, {}, environment);
            }
            std::vector<std::string> arguments = {"extract",       "--password-file", path("pw"),
                                                  "--key-file",    path("key"),       "--special-file",
                                                  path("special"), path("hidden"),    output};
            return runProcess(VELLOQUIN_CLI_PATH, arguments, {}, environment);
        };

        const auto toFile = extract(path("back"));
        EXPECT_EQ(toFile.exitStatus, 0) << toFile.standardError;
        // EXPECT_TRUE on == avoids printing 1 MiB strings on failure.
        EXPECT_TRUE(readFile(m_folder / "back") == hidden);
        std::filesystem::remove(m_folder / "back");

        const auto toStandardOutput = extract("-");
        EXPECT_EQ(toStandardOutput.exitStatus, 0) << toStandardOutput.standardError;
        EXPECT_TRUE(toStandardOutput.standardOutput == hidden);

        // mkfifo creates a named pipe, which is not a regular file that could be replaced whole.
        ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
        {
            // Built before the tool runs, so the FIFO already has a reader. Its scope ends,
            // joining the thread, before the FIFO is removed.
            PipeReader reader(path("fifo"), temporary.path());
            const auto toPipe = extract(path("fifo"));
            EXPECT_EQ(toPipe.exitStatus, 0) << toPipe.standardError;
            // Confirms the file check happened while the tool was still blocked writing, so an
            // empty list means something.
            EXPECT_TRUE(reader.sawTheToolBlocked());
            EXPECT_EQ(reader.temporaryFilesSeen(), std::vector<std::string>{});
            EXPECT_TRUE(reader.bytes() == hidden);
        }
        std::filesystem::remove(m_folder / "fifo");

        const auto toDevice = extract("/dev/null");
        EXPECT_EQ(toDevice.exitStatus, 0) << toDevice.standardError;
        // Writes to /dev/full always fail with no space left, so the tool must report the write
        // error and exit with 1.
        const auto toFullDevice = extract("/dev/full");
        EXPECT_EQ(toFullDevice.exitStatus, 1);
        EXPECT_THAT(toFullDevice.standardError, HasSubstr("Cannot write the output file /dev/full"));

        // Neither a successful nor a failed extraction may leave anything in TMPDIR.
        EXPECT_EQ(temporary.fileNames(), std::vector<std::string>{});
    }
}

} // namespace

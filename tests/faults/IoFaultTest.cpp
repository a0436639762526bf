// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer of the program against a disk that fails: each file-changing
// call it makes in its destination's folder (write, fdatasync, fsync, linkat,
// rename, copy_file_range) fails in turn, with ENOSPC and with EIO, through
// the preload library of the tests. Each run must either succeed with the
// right output or fail with a message, leaving the existing destination
// byte-identical and no other file behind.

#include "ProcessRunner.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

// Call names the fault loop walks, in this order; each must match a name the count file uses,
// since a call the count file lacks reads as zero through std::map::operator[] and gets no fault
// runs.
const std::vector<std::string> kCalls = {"write", "fdatasync", "fsync", "linkat", "rename", "copy_file_range"};

// One writer under test, given as the test parameter; the fields fill the aggregate initializers
// in writers() in declaration order, with standardInput the only one that may be left out.
struct Writer {
    // Becomes the suffix of the test's name through the generator given to
    // INSTANTIATE_TEST_SUITE_P, and heads the printed fault-point count.
    const char* name;
    // The folder where the destination is, and where faults happen.
    std::string destinationFolder;
    // File name inside destinationFolder; the only file whose content is checked.
    std::string destination;
    std::string previous; // the destination's content before each run
    // Optional, so prepare() checks it before calling; it runs after writeInputs and before the
    // previous destination is written, with no fault variables set.
    std::function<void(const fs::path& folder)> prepare;
    std::string program;
    // Built from the work folder on every run, because the folder is removed and made again before
    // each run.
    std::function<std::vector<std::string>(const fs::path& folder)> arguments;
    // Fed to the program on standard input; only the settings writer uses it, to give the new
    // value "14".
    std::string standardInput = {};
};

std::string cli() {
    // The command-line tool's path, fixed when the test is built.
    return VELLOQUIN_CLI_PATH;
}

// Inputs and secrets of every writer; the destination is added by the run.
void writeInputs(const fs::path& folder) {
    // Every input is written for every writer, whether it uses it or not, so each appears in the
    // name list taken before the runs.
    writeFile(folder / "pw", "fault password");
    writeFile(folder / "key", "fault key");
    writeFile(folder / "special", "0123456789");
    writeFile(folder / "plain.txt", "first line\r\nsecond line");
    writeFile(folder / "plain.bin", velloquin::test::randomBytes(300000, 5));
    writeFile(folder / "carrier.png", velloquin::test::randomBytes(100000, 6));
    writeFile(folder / "input.bin", velloquin::test::randomBytes(300000, 7));
    writeFile(folder / "opened.txt", "a document");
}

std::vector<std::string> secrets(const fs::path& folder) {
    // Password and key reach the tool as file paths, not as words of the command line.
    return {"--password-file", (folder / "pw").string(), "--key-file", (folder / "key").string()};
}

// Takes words by value and returns it with more appended, so calls nest: with(with({"x"},
// secrets(f)), {in, out}) gives x, --password-file, pw, --key-file, key, in, out.
std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Makes an input of a decrypting writer with the tool itself, before any fault.
void makeWithTheTool(const std::vector<std::string>& arguments) {
    // Runs without the fault environment, so the input is made whole; an ASSERT here returns only
    // from this helper, and prepare() goes on.
    const auto made = runProcess(cli(), arguments);
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
}

std::vector<Writer> writers() {
    // Differs from every expected output, which the check that the writer changed something relies
    // on.
    const std::string previous = "previous content\n";
    // Builds the common shape "command, secrets, input, output"; the inner lambda copies the three
    // string-literal pointers, so it stays usable after writers() returns.
    const auto secretArguments = [](const char* command, const char* input, const char* output) {
        return [=](const fs::path& f) {
            return with(with({command}, secrets(f)), {(f / input).string(), (f / output).string()});
        };
    };
    // Aggregate order: name, destinationFolder, destination, previous, prepare, program,
    // arguments, standardInput.
    return {
        {"cli_encrypt_text", "", "out.txt", previous, {}, cli(), secretArguments("encrypt-text", "plain.txt", "out.txt")},
        {"cli_decrypt_text", "", "out.txt", previous,
         [](const fs::path& f) {
             // The decrypting writer's input is the text writer's output, made here so cipher.txt
             // already exists when the name list is taken.
             makeWithTheTool(with(with({"encrypt-text"}, secrets(f)), {(f / "plain.txt").string(), (f / "cipher.txt").string()}));
         },
         cli(), secretArguments("decrypt-text", "cipher.txt", "out.txt")},
        {"cli_encrypt_file", "", "out.vq", previous, {}, cli(), secretArguments("encrypt-file", "plain.bin", "out.vq")},
        {"cli_decrypt_file", "", "out.bin", previous,
         [](const fs::path& f) {
             makeWithTheTool(with(with({"encrypt-file"}, secrets(f)), {(f / "plain.bin").string(), (f / "cipher.vq").string()}));
         },
         cli(), secretArguments("decrypt-file", "cipher.vq", "out.bin")},
        {"cli_hide", "", "hidden.png", previous, {}, cli(),
         [](const fs::path& f) {
             // hide takes the carrier, then the message, then the output image.
             return with(with({"hide", "--special-file", (f / "special").string()}, secrets(f)),
                         {(f / "carrier.png").string(), (f / "plain.txt").string(), (f / "hidden.png").string()});
         }},
        {"cli_extract", "", "message.txt", previous,
         [](const fs::path& f) {
             // Hides plain.txt in made.png with the same secrets, so extract writes plain.txt's
             // text to message.txt.
             makeWithTheTool(with(with({"hide", "--special-file", (f / "special").string()}, secrets(f)),
                                  {(f / "carrier.png").string(), (f / "plain.txt").string(), (f / "made.png").string()}));
         },
         cli(),
         [](const fs::path& f) {
             return with(with({"extract", "--special-file", (f / "special").string()}, secrets(f)),
                         {(f / "made.png").string(), (f / "message.txt").string()});
         }},
        {"cli_settings_set", "config/Velloquin", "Velloquin.conf", "[Settings]\nseFontSz=10\n", {}, cli(),
         [](const fs::path&) { return std::vector<std::string>{"settings", "set", "seFontSz"}; }, "14"},
        {"window_save", "", "document.txt", previous, {}, WINDOW_WRITER_PATH,
         [](const fs::path& f) { return std::vector<std::string>{"save", f.string()}; }},
        {"window_ini_at_close", "", "Velloquin.ini", "[Other]\r\nKey=1\r\n", {}, WINDOW_WRITER_PATH,
         [](const fs::path& f) { return std::vector<std::string>{"ini", f.string()}; }},
        {"window_file_page", "", "output.vq", previous, {}, WINDOW_WRITER_PATH,
         [](const fs::path& f) { return std::vector<std::string>{"file", f.string()}; }},
        {"window_hide", "", "hidden.png", previous, {}, WINDOW_WRITER_PATH,
         [](const fs::path& f) { return std::vector<std::string>{"hide", f.string()}; }},
        {"window_extract", "", "message.txt", previous,
         [](const fs::path& f) {
             writeFile(f / "pw", "fault password");
             writeFile(f / "key", "fault key");
             // Hides plain.txt with the password, key and special word that the window writer puts
             // into its settings and its extract field, so the window can extract from hidden.png.
             makeWithTheTool(with(with({"hide", "--special-file", (f / "special").string()}, secrets(f)),
                                  {(f / "carrier.png").string(), (f / "plain.txt").string(), (f / "hidden.png").string()}));
         },
         WINDOW_WRITER_PATH, [](const fs::path& f) { return std::vector<std::string>{"extract", f.string()}; }},
    };
}

// Names are relative to folder, folders included, and sorted so the comparison does not depend on
// iteration order; a leftover file at any depth makes the lists differ.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class IoFaultTest : public testing::TestWithParam<Writer> {
protected:
    // A fresh folder with the writer's inputs and its previous destination.
    void prepare() {
        // The whole work folder goes each time, so nothing from a previous run, output or
        // leftover, carries into the next; the count file sits beside it in m_root and is never
        // listed.
        fs::remove_all(m_root.path() / "work");
        // Also makes nested destination folders such as config/Velloquin for the settings writer.
        fs::create_directories(destinationFolder());
        writeInputs(work());
        if (GetParam().prepare) {
            GetParam().prepare(work());
        }
        // Written last so that prepare cannot leave another content in the destination.
        writeFile(destinationFolder() / GetParam().destination, GetParam().previous);
    }
    fs::path work() const { return m_root.path() / "work"; }
    fs::path destinationFolder() const { return work() / GetParam().destinationFolder; }

    velloquin::test::ProcessResult run(const std::vector<std::string>& faultEnvironment) {
        // FAIL_FOLDER limits the faults to the destination folder; XDG_CONFIG_HOME under work
        // makes the settings writer's file land in config/Velloquin, the folder its Writer names.
        std::vector<std::string> environment = {
            "LD_PRELOAD=" FAILING_CALLS_PATH, "VELLOQUIN_FAIL_FOLDER=" + destinationFolder().string(),
            "XDG_CONFIG_HOME=" + (work() / "config").string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
            "QT_QPA_PLATFORM=offscreen"};
        // Fault variables go after the fixed ones.
        environment.insert(environment.end(), faultEnvironment.begin(), faultEnvironment.end());
        return runProcess(GetParam().program, GetParam().arguments(work()), GetParam().standardInput, environment);
    }

    TemporaryFolder m_root;
};

TEST_P(IoFaultTest, EveryFailingCallLeavesTheDestinationWholeOrRight) {
    const Writer& writer = GetParam();
    // The first run only counts the calls, through VELLOQUIN_COUNT_FILE, and must succeed; its
    // output becomes the expected content of every later successful run.
    prepare();
    const auto before = namesIn(work());
    const auto counted = run({"VELLOQUIN_COUNT_FILE=" + (m_root.path() / "counts").string()});
    ASSERT_EQ(counted.exitStatus, 0) << counted.standardError;
    const std::string expected = readFile(destinationFolder() / writer.destination);
    ASSERT_NE(expected, writer.previous) << "the writer changed nothing";
    // The counting run must leave exactly the names that were there before it.
    ASSERT_EQ(namesIn(work()), before);

    std::map<std::string, long> counts;
    std::ifstream countFile(m_root.path() / "counts");
    // The count file is read as whitespace-separated pairs of call name and count; a pair whose
    // name is not in kCalls is read but never used.
    for (std::string call; countFile >> call;) {
        countFile >> counts[call];
    }
    int faultPoints = 0;
    for (const std::string& call : kCalls) {
        // at is 1-based: the at-th call of that kind in the destination folder fails. With fsync
        // counted 3 times this gives 3 values of at and, with both errors, 6 runs.
        for (long at = 1; at <= counts[call]; ++at) {
            for (const char* error : {"ENOSPC", "EIO"}) {
                // Each run starts from the same fresh folder and previous destination.
                prepare();
                const auto result = run({"VELLOQUIN_FAIL_CALL=" + call, "VELLOQUIN_FAIL_AT=" + std::to_string(at),
                                         std::string("VELLOQUIN_FAIL_ERRNO=") + error});
                const std::string where = call + " #" + std::to_string(at) + " failing with " + error;
                const std::string now = readFile(destinationFolder() / writer.destination);
                if (result.exitStatus == 0) {
                    // A run may still succeed despite the fault, but then its output must equal
                    // the counting run's.
                    EXPECT_EQ(now, expected) << where << ": reported success with another output";
                } else {
                    // Any failure must be exit status 1; status 2, which the window writer uses
                    // when it could not run, fails this check.
                    EXPECT_EQ(result.exitStatus, 1) << where << result.standardError;
                    EXPECT_FALSE(result.standardError.empty()) << where << ": failed without a message";
                    EXPECT_EQ(now, writer.previous) << where << ": the existing destination changed";
                }
                // Success or failure, the folder must hold the same names as before, so no
                // temporary file may be left.
                EXPECT_EQ(namesIn(work()), before) << where;
                ++faultPoints;
            }
        }
    }
    std::printf("%s: %d fault points\n", writer.name, faultPoints);
    // Records the count in the test report as well as printing it.
    RecordProperty("fault_points", faultPoints);
}

INSTANTIATE_TEST_SUITE_P(Writers, IoFaultTest, testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin {

// The new content of a regular file, written where nobody sees it and put in
// place whole by commit(). Until then the destination is untouched, and a
// failure, a destruction without commit() or the process being killed at any
// moment leaves it as it was with no other file beside it: the content is an
// unnamed file in the destination's folder (O_TMPFILE), given a name only once
// it is complete and on the disk. File systems without unnamed files get a
// hidden named one instead, which only a kill can leave behind.
//
// A symbolic link is followed: its target is replaced and the link stays. An
// existing file keeps its permission bits; a new one gets 0666 less the umask.
class ReplacementFile {
public:
    enum class Step { Create, Write };

    class Error : public std::runtime_error {
    public:
        Error(Step step, int code);
        Step step() const { return m_step; }
        int code() const { return m_code; }

    private:
        Step m_step;
        int m_code;
    };

    // Throws Error with Step::Create when the file cannot be created: a
    // missing or read-only folder, a destination that is a folder, another
    // kind of file or read-only.
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where the new content goes; write to it freely until commit().
    int fd() const { return m_fd; }
    // The file that will be replaced: the path given, with links resolved.
    const std::string& destination() const { return m_destination; }

    // Flushes the content to the disk and puts it in place of the
    // destination. Throws Error with Step::Write and leaves the destination
    // as it was when that fails.
    void commit();

    // Replaces the file at `path` with `content` in one go; throws Error.
    static void replaceWith(const std::string& path, std::string_view content);

private:
    void linkIntoPlace();
    // Closes and removes the new content.
    void discard() noexcept;

    std::string m_destination;
    std::string m_folder;
    std::string m_namedPath; // only when the file system has no unnamed files
    int m_fd = -1;
};

} // namespace velloquin

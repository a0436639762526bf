// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

namespace velloquin {

// Bytes split into lines at CR LF only, fed a piece at a time, and handed on
// a piece at a time too: a line of any length goes through in bounded memory.
// A lone CR or LF stays inside its line, so that joining the lines with CR LF
// again gives the same bytes back, whatever they are. A final CR LF ends with
// an empty last line.
class CrLfLineSplitter {
public:
    // A piece of the current line; a line may come in any number of pieces, or none when empty.
    using PieceHandler = std::function<void(std::string_view piece)>;
    // The current line is complete.
    using LineEndHandler = std::function<void()>;

    CrLfLineSplitter(PieceHandler piece, LineEndHandler lineEnd)
        : m_piece(std::move(piece)), m_lineEnd(std::move(lineEnd)) {}

    void feed(std::string_view bytes);
    // Ends the last line (empty when the bytes ended in CR LF).
    void finish();

private:
    PieceHandler m_piece;
    LineEndHandler m_lineEnd;
    // A CR at the end of the last piece: a line end if an LF comes next.
    bool m_heldCarriageReturn = false;
};

} // namespace velloquin

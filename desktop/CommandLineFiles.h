// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace velloquin::desktop {

// A word on the window's command line that is no option it knows.
class TUnknownOption : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The files named on the window's command line (`arguments` without the
// program), made absolute against the current folder, so that a running copy
// with another current folder finds them too. "--" ends the options; a word
// starting with "-" before it is an unknown option, thrown as TUnknownOption.
QStringList commandLineFiles(const QStringList& arguments);

// The files in a command line a later start handed over (`arguments` without
// the program): the absolute paths only, since a relative one would be read
// against the wrong folder.
QStringList handedOverFiles(const QStringList& arguments);

} // namespace velloquin::desktop

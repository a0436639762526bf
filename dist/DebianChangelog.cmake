# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Debian changelog of one version from CHANGELOG.md: Debian wants
# its own syntax in the package's changelog, the project keeps its history in
# Keep a Changelog style, and this turns the one into the other.
# cmake -DSOURCE=CHANGELOG.md -DOUTPUT=changelog -DVERSION=1.04
#       -DMAINTAINER="Name <address>" -DDATE="Sun, 13 Dec 2026 00:00:00 +0000" -P DebianChangelog.cmake
file(STRINGS "${SOURCE}" lines)
set(entries "")
set(inside FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^## \\[${VERSION}\\]")
        set(inside TRUE)
    elseif(line MATCHES "^## ")
        set(inside FALSE)
    elseif(inside)
        if(line MATCHES "^### (.*)")
            string(APPEND entries "\n  [ ${CMAKE_MATCH_1} ]\n")
        elseif(line MATCHES "^- (.*)")
            string(APPEND entries "  * ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^  - (.*)")
            string(APPEND entries "    - ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^  +(.*)")
            string(APPEND entries "    ${CMAKE_MATCH_1}\n")
        endif()
    endif()
endforeach()
if(entries STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md has no entry for version ${VERSION}")
endif()
file(WRITE "${OUTPUT}" "velloquin (${VERSION}) unstable; urgency=medium\n${entries}\n -- ${MAINTAINER}  ${DATE}\n")

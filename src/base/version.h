#pragma once

#include <QString>

// The program's version, as the About box, --version and the package state it ("2.58.16"). It
// is defined once, as the project's version in the top-level CMakeLists.txt.
QString ProgramVersion();

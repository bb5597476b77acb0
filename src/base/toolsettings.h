#pragma once

#include <QString>

// The access word every tool command carries, from InstallDir/Config/clipwright.ini [Tools].
QString AccessToken();

// Why the access word cannot be had (the file, the section or the key missing, or the value
// empty), for the user; "" when it is there. Without it the tools refuse every command.
QString AccessTokenProblem();

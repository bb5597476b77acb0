#pragma once

#include <QString>

// The access word every tool command carries, from InstallDir/Config/clipwright.ini [Tools].
QString AccessToken();

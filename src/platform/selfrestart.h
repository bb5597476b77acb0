#pragma once

#include <QByteArray>
#include <vector>
#include <string>

// Runs this program again in place of the running one: the same process (its id, its parent),
// the same arguments, the environment as it is now. Descriptors the running copy opened are not
// handed on. Returns only when the new start failed, which leaves the running copy as it was.
void RestartSelf(const std::vector<std::string> &arguments);

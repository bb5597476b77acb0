#pragma once

class QWindow;

// Takes the title off a window as the window manager sees it. Qt never gives an X11 window an
// empty title (it puts the program's name there instead), so the title properties are written
// directly; the window must exist already (winId()). Elsewhere nothing happens.
void ShowWithoutTitle(QWindow *window);

/*
 * Defines EmbeddedPlayer's defaulted destructor out of line, anchoring its vtable.
 */
#include "preview/embeddedplayer.h"

EmbeddedPlayer::~EmbeddedPlayer() = default;

// The sysop breaks in: chat with the caller and the DOS shell.
#pragma once

#include "display/screen_primitives.h"

/// Redraws the caller's screen after a chat or a shell, for a screen that
/// knows better than the saved image what it showed (the book viewer's page
/// while the local display was off).
using Repaint = void (*)();

/// The chat with the caller; afterwards `repaint` redraws the screen (null:
/// the saved image).
void SysopChat(Repaint repaint = nullptr);
/// The sysop's shell while the caller waits; afterwards as the chat.
void DosShell(Repaint repaint = nullptr);
/// Repaints rows 1 to 23 of `image` on both screens in runs of equal colour.
void RedrawScreen(const ScreenImage& image);

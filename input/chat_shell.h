// The sysop breaks in: chat with the caller and the DOS shell.
#pragma once

#include "display/screen_primitives.h"

void SysopChat();
void DosShell();
/// Repaints rows 1 to 23 of `image` on both screens in runs of equal colour.
void RedrawScreen(const ScreenImage& image);

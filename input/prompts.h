// The press-ENTER prompt.
#pragma once

void PressEnter();

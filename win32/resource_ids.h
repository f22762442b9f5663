// Resource ids of rovanta.exe, shared by rovanta.rc and the Win32 views.
#pragma once

#define ROVANTA_ICON 1
#define ROVANTA_BACKGROUND 101

// The ODBC headers, included in the one order every system takes: Windows' own take their base
// types (DWORD, HWND, INT64) from windows.h, which must come first there.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

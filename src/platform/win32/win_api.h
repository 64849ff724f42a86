// The system headers for the Windows backend, included by its .cpp files only.
//
// The headers define the names of their functions as macros (GetClassName ->
// GetClassNameW ...). Several of those names are also names of the seam's members, so
// the macros are taken away again here: the backend calls the wide (W) functions by
// their full names, and the seam's declarations stay as they are written.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <ole2.h>
#include <oleacc.h>
#include <oleauto.h>
#include <ocidl.h>
#include <shellapi.h>

#undef FindWindow
#undef FindWindowEx
#undef GetClassName
#undef GetMenuString
#undef GetRoleText
#undef GetWindowText
#undef MessageBox
#undef PlaySound
#undef RegCreateKeyEx
#undef RegDeleteKey
#undef RegDeleteValue
#undef RegEnumKeyEx
#undef RegOpenKeyEx
#undef RegQueryInfoKey
#undef RegQueryValueEx
#undef RegSetValueEx
#undef SendMessage
#undef ShellExecute
#undef Yield

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide functions take UTF-16");

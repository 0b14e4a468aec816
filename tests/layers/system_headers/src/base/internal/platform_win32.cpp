// The platform layer's Win32 form may include the system's headers.
#include <io.h>
#include <windows.h>

#include <Windows.h>
#include <string>

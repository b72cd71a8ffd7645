/* The property page's class id, declared by the type library's header: the page is registered but
   is no part of the library, so the IDL compiler does not define it. */
#include <windows.h>

const GUID CLSID_CellpeekPropPage = {
    0x6cff915c, 0xb025, 0x478c, {0xa7, 0x83, 0x18, 0xc3, 0x7c, 0x72, 0xfd, 0x42}};

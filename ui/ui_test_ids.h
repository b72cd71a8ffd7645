// Ids of the framework test program's resources.
#pragma once

#define IDD_LAYOUT_TEST 100
#define IDC_LABEL 1000
#define IDC_NAME 1001
#define IDC_LIST 1002

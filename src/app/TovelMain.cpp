// The program's entry point.
#include "app/TovelApp.h"

wxIMPLEMENT_APP(CRulkApp);

#include "HvxImportJourney.h"

// The program-wide namespace table of the SOAP run time. Both services share one table, so the
// map of either service serves; it must be compiled exactly once per program.
#include "AccountServiceBinding.nsmap"

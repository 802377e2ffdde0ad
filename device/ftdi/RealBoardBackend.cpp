/*
 * Picks the backend at build time: FTDI through the libftdi1 table when QUORIN_HAVE_LIBFTDI is
 * defined, else no boards.
 */
#include "device/ftdi/RealBoardBackend.h"

#ifdef QUORIN_HAVE_LIBFTDI
#include "device/ftdi/FtdiBackend.h"
#include "device/ftdi/LibFtdiTable.h"
#endif

namespace quorin::driver {

std::shared_ptr<Backend> makeRealBoardBackend() {
#ifdef QUORIN_HAVE_LIBFTDI
    return makeFtdiBackend(ftdi::libFtdiTable());
#else
    return makeNoBoardBackend();
#endif
}

} // namespace quorin::driver

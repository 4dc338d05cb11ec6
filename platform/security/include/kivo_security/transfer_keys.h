#pragma once

#include "kivo_security/key_data.h"

#include <string>

namespace kivo_sec {

// Keys for one change-log transfer: derived from the show's key data, the
// content key the service issued for this transfer and the protocol tag, so
// only a holder of the show's key data can read or forge the transfer.
KeyData DeriveTransferKeys(const KeyData& showKeys, const DataVector& contentKey, const std::string& tag);

// Fresh random bytes, e.g. for a content key.
DataVector RandomBytes(std::size_t count);

} // namespace kivo_sec

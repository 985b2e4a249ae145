#pragma once

#include "platform/ole/structured_storage.h"
#include "storage/stream/stream.h"

/// The result code a storage error stands for. `creating` tells that the failed operation
/// made a new element, so that a name already taken reads as STG_E_FILEALREADYEXISTS.
HRESULT StreamErrorToHResult(StreamError error, bool creating = false);

/// The platform's structured storage on the compound-file engine.
class CCompoundStorageProvider final : public CStructuredStorageProvider {
public:
    HRESULT IsStorageFile(const char* path) override;
    HRESULT IsStorageOnLockBytes(ILockBytes* bytes) override;
    HRESULT OpenStorage(const char* path, DWORD mode, IStorage** storage) override;
    HRESULT CreateDocfile(const char* path, DWORD mode, IStorage** storage) override;
    HRESULT OpenStorageOnLockBytes(ILockBytes* bytes, DWORD mode, IStorage** storage) override;
    HRESULT CreateDocfileOnLockBytes(ILockBytes* bytes, DWORD mode, IStorage** storage) override;
};

/// Installs the compound-file engine as the platform's structured storage (once; later calls
/// do nothing). The application calls it at start-up, and every document when it is made.
void RegisterCompoundStorageProvider();

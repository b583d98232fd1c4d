/*
 * Presents a stdio file as a COM IStream, so that imaging codecs can read, write and seek in it.
 * Calls go straight to the file, whose own position serves as the stream's position, and stdio
 * results are translated into the HRESULTs that COM callers expect. The object lives by its
 * reference count, while the file is only borrowed and is not closed here. The reason for a failed
 * write is kept apart, in an int the creator supplies.
 */
#include "toolkit/host/wic_file_stream.h"

#include <cerrno>
#include <new>

#include "toolkit/host/system_reason.h"

namespace {

class FileIStream final : public IStream {
public:
    FileIStream(std::FILE* file, int* writeError) : file_(file), writeError_(writeError) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        // IStream derives from the other two interfaces, so one pointer answers for all three.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The codecs may keep references on their own threads until they are released.
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* done) override {
        if (into == nullptr && count > 0) return STG_E_INVALIDPOINTER;
        const size_t got = std::fread(into, 1, count, file_);
        if (done != nullptr) *done = ULONG(got);
        // A short read is an error only if stdio flags one; at the end of the file it gives
        // S_FALSE with the smaller count in *done.
        if (got < count && std::ferror(file_)) return STG_E_READFAULT;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* done) override {
        if (from == nullptr && count > 0) return STG_E_INVALIDPOINTER;
        // Both error codes are cleared so that a reason found after the write cannot be left over
        // from an earlier call.
        errno = 0;
        SetLastError(0);
        const size_t put = std::fwrite(from, 1, count, file_);
        // Only the first failure is stored, as a nonzero value is not overwritten.
        if (put != count && writeError_ != nullptr && *writeError_ == 0) *writeError_ = errnoOfFailedWrite();
        if (done != nullptr) *done = ULONG(put);
        return put == count ? S_OK : STG_E_WRITEFAULT;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        int whence = SEEK_SET;
        if (origin == STREAM_SEEK_CUR)
            whence = SEEK_CUR;
        else if (origin == STREAM_SEEK_END)
            whence = SEEK_END;
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        if (_fseeki64(file_, move.QuadPart, whence) != 0) return STG_E_INVALIDFUNCTION;
        const __int64 now = _ftelli64(file_);
        if (now < 0) return STG_E_INVALIDFUNCTION;
        if (position != nullptr) position->QuadPart = ULONGLONG(now);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        const __int64 now = _ftelli64(file_);
        // The size is found by seeking to the end and back. With the position at 100 in a file of
        // 5000 bytes, cbSize becomes 5000 and the next read still starts at 100.
        if (now < 0 || _fseeki64(file_, 0, SEEK_END) != 0) return STG_E_INVALIDFUNCTION;
        const __int64 size = _ftelli64(file_);
        if (_fseeki64(file_, now, SEEK_SET) != 0 || size < 0) return STG_E_INVALIDFUNCTION;
        *stat = STATSTG{};
        // The name stays null whatever flag the caller passes, so there is no string for it to
        // free.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = ULONGLONG(size);
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return std::fflush(file_) == 0 ? S_OK : STG_E_WRITEFAULT; }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Private, so that the object can go only through Release and not by a delete or on the stack.
    ~FileIStream() = default;
    std::FILE* file_;
    // Borrowed like the file, and may be null; when given, it must outlive the last reference.
    int* writeError_;
    // The creator holds this first reference and gives it up with Release.
    LONG references_ = 1;
};

}  // namespace

IStream* createFileIStream(std::FILE* file, int* writeError) {
    return new (std::nothrow) FileIStream(file, writeError);
}

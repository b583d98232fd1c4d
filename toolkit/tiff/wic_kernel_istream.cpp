// The COM stream that carries WIC's reads to the kernel.
#include "toolkit/tiff/wic_kernel_istream.h"

#include <new>

namespace {

// Adapts a borrowed KernelStream to COM's IStream for reading. The read position lives in the
// KernelStream, not here, so Read and Seek act on one shared cursor, and anything else that moves
// it changes where the next Read starts. Lifetime follows the reference count: creation gives the
// caller the first reference, QueryInterface adds one, and the last Release deletes the adapter
// but leaves the KernelStream open.
class KernelIStream final : public IStream {
public:
    explicit KernelIStream(KernelStream* stream) : stream_(stream) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        // The three interfaces form one inheritance chain, so a single IStream pointer serves them
        // all.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied out first because the member is gone after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* done) override {
        if (into == nullptr && count > 0) return STG_E_INVALIDPOINTER;
        const ULONG got = readKernelStream(stream_, into, count);
        if (done != nullptr) *done = got;
        // A short read is not an error code: with 100 of 4096 bytes delivered, done is 100 and the
        // result S_FALSE.
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = stream_->position;
        else if (origin == STREAM_SEEK_END)
            base = stream_->size;
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        const int64_t target = base + move.QuadPart;
        // The sign is tested before the cast, which would turn -1 into a huge offset. With size
        // 1000, a move of -8 from the end gives 992.
        if (target < 0 || !seekKernelStream(stream_, uint64_t(target))) return STG_E_INVALIDFUNCTION;
        if (position != nullptr) position->QuadPart = stream_->position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        // The name stays null from the zeroing above, so the caller has no string to free.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = stream_->size;
        stat->grfMode = STGM_READ;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Private, so that outside code must go through Release and cannot delete the object or place
    // it on the stack.
    ~KernelIStream() = default;
    KernelStream* stream_;
    ULONG references_ = 1;  // one call's objects on one thread: no atomic count needed
};

}  // namespace

IStream* createKernelIStream(KernelStream* stream) { return new (std::nothrow) KernelIStream(stream); }

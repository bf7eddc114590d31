/*
 * Converts between RGB pixels in memory and PNG bytes by way of WIC, and writes bytes to a file.
 * Both directions follow one pattern: enter COM on this thread, make the factory and a memory
 * stream, run the codec on the stream, and swap red and blue because WIC's side is BGR. Each COM
 * call's result goes through Check, which turns a failure into an Error naming the call. Nothing
 * is kept between calls, so each one sets COM up and leaves it again.
 */
#include "windriver/png.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win32/unique_handle.h"
#include "windriver/error.h"

namespace windriver {

namespace {

// Owns one reference to a COM object.
struct Releaser {
  // unique_ptr does not call its deleter for null, so object is a live interface here.
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using Com = std::unique_ptr<Interface, Releaser>;

// COM reports failure in its return value, not through GetLastError, so FailCall would not serve
// here.
void Check(HRESULT result, const char* call) {
  if (SUCCEEDED(result)) return;
  char code[16];
  // NOLINTNEXTLINE(cert-err33-c): eight hex digits always fit the buffer.
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
  throw Error(std::string(call) + " failed: HRESULT 0x" + code);
}

// COM for the calling thread while it lives; a thread that has it already keeps its own.
class ComThread {
 public:
  ComThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    // RPC_E_CHANGED_MODE means the thread already runs COM in another apartment mode. COM is
    // usable all the same, so this is not treated as a failure.
    if (result_ != RPC_E_CHANGED_MODE) Check(result_, "CoInitializeEx");
  }
  ~ComThread() {
    // S_FALSE, for a thread already initialised in this mode, is a success too and must be
    // balanced. After RPC_E_CHANGED_MODE no reference was taken, and uninitialising would drop the
    // one held by the thread's other code.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

 private:
  HRESULT result_;
};

Com<IWICImagingFactory> Factory() {
  IWICImagingFactory* factory = nullptr;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)),
        "CoCreateInstance(WICImagingFactory)");
  return Com<IWICImagingFactory>(factory);
}

Com<IStream> MemoryStream() {
  IStream* stream = nullptr;
  // With a null handle the stream allocates its own growing memory; TRUE has it freed on the
  // stream's final release.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "CreateStreamOnHGlobal");
  return Com<IStream>(stream);
}

// Swaps red and blue in each three-byte pixel: WIC's 24-bit format is blue first.
std::vector<std::uint8_t> SwapRedAndBlue(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> swapped(pixels.begin(), pixels.end());
  // Bytes 1 2 3 4 5 6 become 3 2 1 6 5 4. The same swap serves both directions, as doing it twice
  // restores the input. The i + 2 bound skips an incomplete last pixel.
  for (std::size_t i = 0; i + 2 < swapped.size(); i += 3) std::swap(swapped[i], swapped[i + 2]);
  return swapped;
}

// Bytes in a row, with no padding at its end: a width of 5 gives 15, not 16 as in a Windows
// bitmap.
UINT Stride(std::uint32_t width) { return width * 3; }

}  // namespace

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> rgb) {
  // A 2 by 2 image must come with exactly 12 bytes; WritePixels below relies on this match.
  if (rgb.size() != std::size_t{Stride(width)} * height) {
    throw Error("EncodePng: pixel data does not fit the size");
  }
  // Declared first so that it is destroyed last: the COM pointers below must be released before
  // CoUninitialize runs, also when Check throws.
  const ComThread com;
  const Com<IWICImagingFactory> factory = Factory();
  const Com<IStream> stream = MemoryStream();

  IWICBitmapEncoder* raw_encoder = nullptr;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &raw_encoder),
        "IWICImagingFactory::CreateEncoder");
  const Com<IWICBitmapEncoder> encoder(raw_encoder);
  Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache),
        "IWICBitmapEncoder::Initialize");

  IWICBitmapFrameEncode* raw_frame = nullptr;
  Check(encoder->CreateNewFrame(&raw_frame, nullptr), "IWICBitmapEncoder::CreateNewFrame");
  const Com<IWICBitmapFrameEncode> frame(raw_frame);
  Check(frame->Initialize(nullptr), "IWICBitmapFrameEncode::Initialize");
  Check(frame->SetSize(width, height), "IWICBitmapFrameEncode::SetSize");
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  Check(frame->SetPixelFormat(&format), "IWICBitmapFrameEncode::SetPixelFormat");
  // SetPixelFormat writes back the closest format the encoder supports. Any other than the one
  // asked for would make it misread the bytes that follow.
  if (format != GUID_WICPixelFormat24bppBGR) {
    throw Error("EncodePng: the PNG encoder does not take 24-bit pixels");
  }
  std::vector<std::uint8_t> bgr = SwapRedAndBlue(rgb);
  Check(frame->WritePixels(height, Stride(width), static_cast<UINT>(bgr.size()), bgr.data()),
        "IWICBitmapFrameEncode::WritePixels");
  // The frame must be committed before the encoder, whose own commit finishes the PNG in the
  // stream.
  Check(frame->Commit(), "IWICBitmapFrameEncode::Commit");
  Check(encoder->Commit(), "IWICBitmapEncoder::Commit");

  ULARGE_INTEGER size{};
  // Moving by zero from the current place only reports the position, taken as the length of the
  // encoded image. The next call rewinds so that reading starts at the first byte.
  Check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size), "IStream::Seek");
  Check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), "IStream::Seek");
  std::vector<std::uint8_t> png(static_cast<std::size_t>(size.QuadPart));
  ULONG read = 0;
  Check(stream->Read(png.data(), static_cast<ULONG>(png.size()), &read), "IStream::Read");
  if (read != png.size()) throw Error("EncodePng: short read of the encoded image");
  return png;
}

DecodedPng DecodePng(std::span<const std::uint8_t> png) {
  const ComThread com;
  const Com<IWICImagingFactory> factory = Factory();
  const Com<IStream> stream = MemoryStream();
  ULONG written = 0;
  Check(stream->Write(png.data(), static_cast<ULONG>(png.size()), &written), "IStream::Write");
  // Writing left the position at the end; the decoder has to start from the beginning.
  Check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), "IStream::Seek");

  IWICBitmapDecoder* raw_decoder = nullptr;
  // The vendor is a preference, not a demand. The decoder is chosen by the stream's content, so
  // other image formats that WIC knows are read as well.
  Check(factory->CreateDecoderFromStream(stream.get(), &GUID_VendorMicrosoft,
                                         WICDecodeMetadataCacheOnDemand, &raw_decoder),
        "IWICImagingFactory::CreateDecoderFromStream");
  const Com<IWICBitmapDecoder> decoder(raw_decoder);
  IWICBitmapFrameDecode* raw_frame = nullptr;
  Check(decoder->GetFrame(0, &raw_frame), "IWICBitmapDecoder::GetFrame");
  const Com<IWICBitmapFrameDecode> frame(raw_frame);
  IWICFormatConverter* raw_converter = nullptr;
  Check(factory->CreateFormatConverter(&raw_converter),
        "IWICImagingFactory::CreateFormatConverter");
  const Com<IWICFormatConverter> converter(raw_converter);
  // Whatever format the file uses, such as palette, grey or with alpha, the converter delivers
  // 24-bit BGR, so the size arithmetic below holds.
  Check(converter->Initialize(frame.get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom),
        "IWICFormatConverter::Initialize");

  DecodedPng image;
  UINT width = 0, height = 0;
  Check(converter->GetSize(&width, &height), "IWICFormatConverter::GetSize");
  image.width = width;
  image.height = height;
  std::vector<std::uint8_t> bgr(std::size_t{Stride(width)} * height);
  // The null rectangle asks for the whole image.
  Check(converter->CopyPixels(nullptr, Stride(width), static_cast<UINT>(bgr.size()), bgr.data()),
        "IWICFormatConverter::CopyPixels");
  image.rgb = SwapRedAndBlue(bgr);
  return image;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Replaces an existing file, and shares it with nobody until it is closed.
  HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) FailCall("CreateFileA(" + path + ")");
  const win32::UniqueFile file(created);
  DWORD written = 0;
  // The leading :: picks the Windows function; the plain name would mean this one.
  if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    FailCall("WriteFile(" + path + ")");
  }
}

}  // namespace windriver

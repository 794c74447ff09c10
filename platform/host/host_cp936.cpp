#include "platform/host/host_cp936.h"

#include <iconv.h>

#include <mutex>

namespace quorin::platform::host_cp936 {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One direction of iconv, shared by every caller of this process.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // All of `in` converted into `*out`; false when some of it does not
  // convert (or no converter exists on this host).
  bool Convert(const char* in, std::size_t size, std::string* out) {
    out->clear();
    if (cd_ == kNoConverter) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out->resize(size * 4 + 4);
    char* in_ptr = const_cast<char*>(in);
    std::size_t in_left = size;
    char* out_ptr = &(*out)[0];
    std::size_t out_left = out->size();
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) {
      out->clear();
      return false;
    }
    out->resize(out->size() - out_left);
    return true;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& ToUtf16Converter() {
  static Converter converter("UTF-16LE", "CP936");
  return converter;
}

Converter& FromUtf16Converter() {
  static Converter converter("CP936", "UTF-16LE");
  return converter;
}

bool IsAscii(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// Little-endian UTF-16 bytes as units, into `*units`.
void UnitsOf(const std::string& little_endian, std::u16string* units) {
  units->resize(little_endian.size() / 2);
  for (std::size_t i = 0; i < units->size(); ++i) {
    (*units)[i] = static_cast<char16_t>(static_cast<unsigned char>(little_endian[2 * i]) |
                                        static_cast<unsigned char>(little_endian[2 * i + 1]) << 8);
  }
}

std::string BytesOf(const char16_t* units, std::size_t length) {
  std::string bytes(length * 2, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

}  // namespace

bool ToUtf16(const char* bytes, std::size_t size, std::u16string* units) {
  units->clear();
  if (IsAscii(bytes, size)) {
    units->assign(bytes, bytes + size);
    return true;
  }
  // Room for the converter's output, made once for each thread: the host
  // registry converts every name and string it is given.
  thread_local std::string converted;
  if (!ToUtf16Converter().Convert(bytes, size, &converted)) return false;
  UnitsOf(converted, units);
  return true;
}

bool FromUtf16(const std::u16string& units, std::string* bytes) {
  bool ascii = true;
  for (char16_t unit : units) ascii = ascii && unit < 0x80;
  if (ascii) {
    bytes->assign(units.begin(), units.end());
    return true;
  }
  const std::string little_endian = BytesOf(units.data(), units.size());
  std::u16string back;
  if (FromUtf16Converter().Convert(little_endian.data(), little_endian.size(), bytes) &&
      ToUtf16(bytes->data(), bytes->size(), &back) && back == units) {
    return true;
  }
  // Character by character, '?' for each that has no form of its own.
  bytes->clear();
  for (std::size_t i = 0; i < units.size();) {
    const bool pair = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() &&
                      units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
    const std::size_t n = pair ? 2 : 1;
    const std::string one = BytesOf(&units[i], n);
    std::string converted;
    std::u16string again;
    if (FromUtf16Converter().Convert(one.data(), one.size(), &converted) &&
        ToUtf16(converted.data(), converted.size(), &again) && again == units.substr(i, n)) {
      *bytes += converted;
    } else {
      *bytes += '?';
    }
    i += n;
  }
  return false;
}

bool IsText(const std::string& bytes) {
  if (IsAscii(bytes.data(), bytes.size())) return true;
  thread_local std::u16string ignored;
  return ToUtf16(bytes.data(), bytes.size(), &ignored);
}

std::string ShownForm(const std::string& bytes) {
  if (IsText(bytes)) return bytes;
  std::string shown;
  std::u16string ignored;
  for (std::size_t i = 0; i < bytes.size();) {
    if (i + 1 < bytes.size() && ToUtf16(&bytes[i], 2, &ignored)) {
      const bool double_byte = static_cast<unsigned char>(bytes[i]) >= 0x80;
      shown.append(bytes, i, double_byte ? 2 : 1);
      i += double_byte ? 2 : 1;
    } else if (ToUtf16(&bytes[i], 1, &ignored)) {
      shown += bytes[i++];
    } else {
      shown += '?';
      ++i;
    }
  }
  return shown;
}

}  // namespace quorin::platform::host_cp936

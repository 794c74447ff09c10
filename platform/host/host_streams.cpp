// The host file system's named (alternate) data streams, kept in memory by
// file as NTFS keeps them with the file, found in any letter case.
#include "platform/host/host_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/host/host_files_internal.h"

namespace quorin::platform {
namespace {

// A name a named stream may have: not empty, no colon, separator or NUL.
bool IsStreamName(const Text& name) {
  return !name.empty() && name.FindChar(':') == Text::npos && name.FindChar('\\') == Text::npos &&
         name.FindChar('/') == Text::npos && name.bytes().find('\0') == std::string::npos;
}

// The name of the stream that `stream` (":name" or ":name:$DATA") opens;
// empty for anything else, the main stream among them.
Text StreamNameOf(const Text& stream) {
  if (stream.size() < 2 || stream.bytes()[0] != ':') return Text();
  Text name = stream.Mid(1);
  const size_t colon = name.FindChar(':');
  if (colon != Text::npos) {
    if (!name.Mid(colon).EqualsIgnoringAsciiCase(":$DATA")) return Text();
    name = name.Left(colon);
  }
  return IsStreamName(name) ? name : Text();
}

// The stream of `streams` named `name` in any letter case, as NTFS finds it.
HostFileSystem::StreamMap::iterator FindStream(HostFileSystem::StreamMap& streams, const Text& name) {
  const Text upper = name.Upper();
  return std::find_if(streams.begin(), streams.end(),
                      [&](const auto& stream) { return Text(stream.first).Upper() == upper; });
}

// True for the download mark, the stream "Zone.Identifier" in any letter case.
bool IsDownloadMark(const std::string& name) { return Text(name).EqualsIgnoringAsciiCase("Zone.Identifier"); }

}  // namespace

bool HostFileSystem::SetStream(const Text& path, const Text& name, const std::string& bytes) {
  struct stat st;
  if (!IsStreamName(name) || !LStat(ToHostPath(path), &st) || !S_ISREG(st.st_mode)) return false;
  StreamMap& streams = streams_[IdOf(st)];
  const auto found = FindStream(streams, name);
  if (found != streams.end()) {
    found->second = bytes;
  } else {
    streams.emplace(name.bytes(), bytes);
  }
  return true;
}

HostFileSystem::StreamMap HostFileSystem::Streams(const Text& path) const {
  struct stat st;
  if (!LStat(ToHostPath(path), &st)) return StreamMap();
  const auto found = streams_.find(IdOf(st));
  return found == streams_.end() ? StreamMap() : found->second;
}

bool HostFileSystem::RemoveStreamOf(NodeHandle file, const Text& stream) {
  const Node* node = NodeOf(file);
  struct stat st;
  return node != nullptr && ::fstat(node->fd, &st) == 0 && EraseStream(st, stream);
}

bool HostFileSystem::EraseStream(const struct stat& st, const Text& stream) {
  const Text name = StreamNameOf(stream);
  const auto kept = streams_.find(IdOf(st));
  if (name.empty() || kept == streams_.end()) return false;
  const auto found = FindStream(kept->second, name);
  if (found == kept->second.end()) return false;
  kept->second.erase(found);
  if (kept->second.empty()) streams_.erase(kept);
  return true;
}

HostFileSystem::StreamMap HostFileSystem::StreamsOf(const struct stat& st, bool with_download_mark) const {
  StreamMap streams;
  const auto kept = streams_.find(IdOf(st));
  if (kept != streams_.end()) {
    for (const auto& [name, bytes] : kept->second) {
      if (with_download_mark || !IsDownloadMark(name)) streams.emplace(name, bytes);
    }
  }
  return streams;
}

void HostFileSystem::KeepStreams(const struct stat& st, StreamMap streams) {
  if (streams.empty()) {
    streams_.erase(IdOf(st));
  } else {
    streams_[IdOf(st)] = std::move(streams);
  }
}

}  // namespace quorin::platform

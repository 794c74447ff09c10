// A file system that hands every call to another one: the base of
// decorators that watch or change some calls (tests, benchmarks) and pass
// the rest on.
#ifndef QUORIN_PLATFORM_FORWARDING_FILES_H_
#define QUORIN_PLATFORM_FORWARDING_FILES_H_

#include "platform/files.h"

namespace quorin::platform {

class ForwardingFileSystem : public FileSystem {
 public:
  // Over another decorator too: pass it as a FileSystem&, since a copy of
  // a decorator is never what is meant.
  explicit ForwardingFileSystem(FileSystem& real) : real_(real) {}
  ForwardingFileSystem(const ForwardingFileSystem&) = delete;
  ForwardingFileSystem& operator=(const ForwardingFileSystem&) = delete;

  bool Exists(const Text& path) override { return real_.Exists(path); }
  Text ModuleFileName() override { return real_.ModuleFileName(); }
  NodeResult OpenRoot(const Text& root, NodeHandle* node) override { return real_.OpenRoot(root, node); }
  NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) override {
    return real_.OpenChild(folder, name, child, info);
  }
  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                             NodeHandle* child) override {
    return real_.MakeChildFolder(folder, name, security, child);
  }
  NodeResult OpenFolder(const Text& path, NodeHandle* folder) override {
    return real_.OpenFolder(path, folder);
  }
  NodeResult OpenFile(NodeHandle folder, const Text& name, FileAccess access, NodeHandle* file,
                      NodeInfo* info) override {
    return real_.OpenFile(folder, name, access, file, info);
  }
  bool CopyFileData(NodeHandle source, NodeHandle target) override {
    return real_.CopyFileData(source, target);
  }
  bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) override {
    return real_.SetFileAttributesOf(file, attributes);
  }
  bool RemoveStreamOf(NodeHandle file, const Text& stream) override {
    return real_.RemoveStreamOf(file, stream);
  }
  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override {
    return real_.RenameChild(folder, name, new_name);
  }
  NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) override {
    return real_.ReplaceChild(folder, name, target_name);
  }
  NodeResult DeleteChild(NodeHandle folder, const Text& name) override {
    return real_.DeleteChild(folder, name);
  }
  NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                       const Text& new_name) override {
    return real_.MoveChild(folder, name, target, new_name);
  }
  bool ListChildren(NodeHandle folder, std::vector<DirEntry>* entries) override {
    return real_.ListChildren(folder, entries);
  }
  bool ReadNodeSecurity(NodeHandle node, FileSecurity* security) override {
    return real_.ReadNodeSecurity(node, security);
  }
  bool WriteNodeSecurity(NodeHandle node, const FileSecurity& security) override {
    return real_.WriteNodeSecurity(node, security);
  }
  bool KeepsPermissions(NodeHandle node) override { return real_.KeepsPermissions(node); }
  std::uint32_t UnguessableNumber() override { return real_.UnguessableNumber(); }
  void CloseNode(NodeHandle node) override { real_.CloseNode(node); }
  void* NativeNodeOf(NodeHandle node) override { return real_.NativeNodeOf(node); }
  std::string RunningUserSid() override { return real_.RunningUserSid(); }
  void HoldSecurityPrivileges(bool hold) override { real_.HoldSecurityPrivileges(hold); }

 protected:
  FileSystem& real() { return real_; }

 private:
  FileSystem& real_;
};

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_FORWARDING_FILES_H_

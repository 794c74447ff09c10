// The texts the tests expect the program to show, in code page 936: its
// titles, its boxes' messages and the names its payload and AutoCAD's
// profiles use. Each is written out byte for byte here, the text as a user
// reads it in the comment beside it, and none is taken from the program's
// own texts: a test that compares against these fails when the program
// shows anything else. A "%s" stands for the path a box names; WithPath
// fills it in.
#ifndef QUORIN_TESTS_SUPPORT_EXPECTED_TEXTS_H_
#define QUORIN_TESTS_SUPPORT_EXPECTED_TEXTS_H_

#include <string>

#include "text/text.h"

namespace quorin::testing {

// ---- Titles ---------------------------------------------------------------

// Q-Velmarix安装: the setup dialog.
inline constexpr char kDialogTitle[] = "Q-Velmarix\xB0\xB2\xD7\xB0";
// Q-软件安装: the boxes of the install steps.
inline constexpr char kSetupTitle[] = "Q-\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0";
// Q-工具箱安装: the box that ends an installation.
inline constexpr char kDoneTitle[] = "Q-\xB9\xA4\xBE\xDF\xCF\xE4\xB0\xB2\xD7\xB0";
// 请选择安装目录：: the folder picker.
inline constexpr char kPickerTitle[] = "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA3\xBA";

// ---- Messages -------------------------------------------------------------

// 安装完成，重启CAD即可使用 !
inline constexpr char kDoneText[] =
    "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9\xA3\xAC\xD6\xD8\xC6\xF4"
    "CAD\xBC\xB4\xBF\xC9\xCA\xB9\xD3\xC3 !";

// 请关闭AutoCAD后再进行安装 !
inline constexpr char kCloseAcadText[] =
    "\xC7\xEB\xB9\xD8\xB1\xD5"
    "AutoCAD\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0 !";

// 未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !
inline constexpr char kNoPayloadText[] =
    "\xCE\xB4\xD5\xD2\xB5\xBD\xB0\xB2\xD7\xB0\xCB\xF9\xD0\xE8\xB5\xC4"
    "Data\xCE\xC4\xBC\xFE\xBC\xD0 !\n\n"
    "\xBF\xC9\xC4\xDC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8\xBA\xF3\xC3\xBB\xD3\xD0\xBD\xE2\xD1\xB9"
    "\xA3\xAC\n\n"
    "\xC7\xEB\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xD9\xD6\xB4\xD0\xD0SetUp.exe !";

// 拷贝文件 %s 失败，可能原因如下：\n\n1、AutoCAD未关闭\n\n2、系统权限未开放，请以管理者权限登陆系统
// (%s: the target the copy failed on)
inline constexpr char kCopyFailedFormat[] =
    "\xBF\xBD\xB1\xB4\xCE\xC4\xBC\xFE %s "
    "\xCA\xA7\xB0\xDC\xA3\xAC\xBF\xC9\xC4\xDC\xD4\xAD\xD2\xF2\xC8\xE7\xCF\xC2\xA3\xBA\n\n"
    "1\xA1\xA2"
    "AutoCAD\xCE\xB4\xB9\xD8\xB1\xD5\n\n"
    "2\xA1\xA2\xCF\xB5\xCD\xB3\xC8\xA8\xCF\xDE\xCE\xB4\xBF\xAA\xB7\xC5\xA3\xAC\xC7\xEB\xD2\xD4"
    "\xB9\xDC\xC0\xED\xD5\xDF\xC8\xA8\xCF\xDE\xB5\xC7\xC2\xBD\xCF\xB5\xCD\xB3";

// %s 是一个链接（联接点或符号链接），为安全起见，不能安装到这里。\n\n请选择其他安装目录 !
// (%s: the link in the install folder's place or below it)
inline constexpr char kLinkRefusedFormat[] =
    "%s \xCA\xC7\xD2\xBB\xB8\xF6\xC1\xB4\xBD\xD3"
    "\xA3\xA8\xC1\xAA\xBD\xD3\xB5\xE3\xBB\xF2\xB7\xFB\xBA\xC5\xC1\xB4\xBD\xD3\xA3\xA9\xA3\xAC"
    "\xCE\xAA\xB0\xB2\xC8\xAB\xC6\xF0\xBC\xFB\xA3\xAC"
    "\xB2\xBB\xC4\xDC\xB0\xB2\xD7\xB0\xB5\xBD\xD5\xE2\xC0\xEF\xA1\xA3\n\n"
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC !";

// 安装目录 %s 所在的磁盘不支持访问权限，\n\n其他用户可能修改或替换安装的文件，\n\n
// 仍要安装到这里吗 ?
// (%s: the install folder, on a drive that keeps no permissions; a Yes/No question)
inline constexpr char kUnprotectedFolderFormat[] =
    "\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC %s "
    "\xCB\xF9\xD4\xDA\xB5\xC4\xB4\xC5\xC5\xCC\xB2\xBB\xD6\xA7\xB3\xD6\xB7\xC3\xCE\xCA\xC8\xA8\xCF\xDE\xA3\xAC"
    "\n\n"
    "\xC6\xE4\xCB\xFB\xD3\xC3\xBB\xA7\xBF\xC9\xC4\xDC\xD0\xDE\xB8\xC4\xBB\xF2\xCC\xE6\xBB\xBB\xB0\xB2\xD7\xB0"
    "\xB5\xC4\xCE\xC4\xBC\xFE\xA3\xAC\n\n"
    "\xC8\xD4\xD2\xAA\xB0\xB2\xD7\xB0\xB5\xBD\xD5\xE2\xC0\xEF\xC2\xF0 ?";

// 无法确保 %s 只有管理员能更改，\n\n其他用户可能替换安装的文件，\n\n请选择其他安装目录 !
// (%s: the first folder or file on the way that others could replace)
inline constexpr char kUntrustedFolderFormat[] =
    "\xCE\xDE\xB7\xA8\xC8\xB7\xB1\xA3 %s "
    "\xD6\xBB\xD3\xD0\xB9\xDC\xC0\xED\xD4\xB1\xC4\xDC\xB8\xFC\xB8\xC4\xA3\xAC\n\n"
    "\xC6\xE4\xCB\xFB\xD3\xC3\xBB\xA7\xBF\xC9\xC4\xDC\xCC\xE6\xBB\xBB\xB0\xB2\xD7\xB0\xB5\xC4\xCE\xC4\xBC\xFE"
    "\xA3\xAC\n\n"
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC !";

// 无法创建安装目录 %s ，\n\n上级目录不存在或已有同名的文件，\n\n请选择其他安装目录 !
// (%s: the chosen folder or its sub-folder)
inline constexpr char kFolderNotMadeFormat[] =
    "\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC %s \xA3\xAC\n\n"
    "\xC9\xCF\xBC\xB6\xC4\xBF\xC2\xBC\xB2\xBB\xB4\xE6\xD4\xDA\xBB\xF2\xD2\xD1\xD3\xD0\xCD\xAC\xC3\xFB\xB5\xC4"
    "\xCE\xC4\xBC\xFE\xA3\xAC\n\n"
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC !";

// The folder picker's boxes, in English as the picker has them (%s: the
// typed folder). Their title is "SetUp".
inline constexpr char kInvalidFolderFormat[] = "The folder:\n\n%s\n\nis invalid. Please reenter.";
inline constexpr char kCannotCreateFolderFormat[] =
    "The folder:\n\n%s\n\ncan not be created. Please double check.";
inline constexpr char kCreateFolderQuestionFormat[] =
    "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?";

// ---- Names ----------------------------------------------------------------

// Quorin扩展绘图库: the payload's library folder, copied whole.
inline constexpr char kLibrary[] = "Quorin\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2";
// <<未命名配置>>: the profile AutoCAD makes first.
inline constexpr char kUnnamedProfile[] = "<<\xCE\xB4\xC3\xFC\xC3\xFB\xC5\xE4\xD6\xC3>>";

// `format` with its "%s" replaced by `path`, byte for byte.
inline std::string WithPath(const char* format, const Text& path) {
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path.bytes());
  return text;
}

// ---- Uninstall.exe ------------------------------------------------------

// Q-软件卸载: the uninstaller's boxes.
inline constexpr char kUninstallTitle[] = "Q-\xC8\xED\xBC\xFE\xD0\xB6\xD4\xD8";

// 卸载程序所在的目录 %s 不是安装目录，\n\n没有卸载任何内容 !
// (%s: the folder Uninstall.exe was started from)
inline constexpr char kNotInstallFolderFormat[] =
    "\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2\xCB\xF9\xD4\xDA\xB5\xC4\xC4\xBF\xC2\xBC %s \xB2\xBB"
    "\xCA\xC7\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA3\xAC\n\n"
    "\xC3\xBB\xD3\xD0\xD0\xB6\xD4\xD8\xC8\xCE\xBA\xCE\xC4\xDA\xC8\xDD !";

// 将卸载安装目录 %s 中的软件，\n\n并删除AutoCAD中的加载项和信任路径，\n\n确定要卸载吗 ?
// (%s: the install folder; a Yes/No question)
inline constexpr char kUninstallQuestionFormat[] =
    "\xBD\xAB\xD0\xB6\xD4\xD8\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC %s \xD6\xD0\xB5\xC4\xC8\xED"
    "\xBC\xFE\xA3\xAC\n\n"
    "\xB2\xA2\xC9\xBE\xB3\xFD"
    "AutoCAD\xD6\xD0\xB5\xC4\xBC\xD3\xD4\xD8\xCF\xEE\xBA\xCD\xD0\xC5\xC8\xCE\xC2\xB7\xBE"
    "\xB6\xA3\xAC\n\n"
    "\xC8\xB7\xB6\xA8\xD2\xAA\xD0\xB6\xD4\xD8\xC2\xF0 ?";

// 请关闭AutoCAD后再进行卸载 ! (Retry or Cancel)
inline constexpr char kCloseAcadUninstallText[] =
    "\xC7\xEB\xB9\xD8\xB1\xD5"
    "AutoCAD\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xD0\xB6\xD4\xD8 !";

// 删除文件 %s 失败，可能原因如下：\n\n1、AutoCAD未关闭\n\n2、系统权限未开放，请以管理者权限登陆系统
// (%s: what could not be deleted)
inline constexpr char kDeleteFailedFormat[] =
    "\xC9\xBE\xB3\xFD\xCE\xC4\xBC\xFE %s \xCA\xA7\xB0\xDC\xA3\xAC\xBF\xC9\xC4\xDC\xD4\xAD"
    "\xD2\xF2\xC8\xE7\xCF\xC2\xA3\xBA\n\n"
    "1\xA1\xA2"
    "AutoCAD\xCE\xB4\xB9\xD8\xB1\xD5\n\n"
    "2\xA1\xA2\xCF\xB5\xCD\xB3\xC8\xA8\xCF\xDE\xCE\xB4\xBF\xAA\xB7\xC5\xA3\xAC\xC7\xEB"
    "\xD2\xD4\xB9\xDC\xC0\xED\xD5\xDF\xC8\xA8\xCF\xDE\xB5\xC7\xC2\xBD\xCF\xB5\xCD\xB3";

// 卸载完成 !
inline constexpr char kUninstallDoneText[] = "\xD0\xB6\xD4\xD8\xCD\xEA\xB3\xC9 !";

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_EXPECTED_TEXTS_H_

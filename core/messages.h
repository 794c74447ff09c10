// The program's own texts: the titles and messages of its boxes, its
// captions and the folder picker's prompts, each defined once, in code page
// 936 (the comment above each shows it as the user reads it).
#ifndef QUORIN_CORE_MESSAGES_H_
#define QUORIN_CORE_MESSAGES_H_

namespace quorin {

// ---- Titles of the install steps' boxes ---------------------------------

// "Q-软件安装"
inline const char kInstallBoxTitle[] = "Q-\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0";
// "Q-工具箱安装"
inline const char kDoneTitle[] = "Q-\xB9\xA4\xBE\xDF\xCF\xE4\xB0\xB2\xD7\xB0";

// ---- Messages of the install steps -------------------------------------

// "请关闭AutoCAD后再进行安装 !"
inline const char kCloseAcadMessage[] =
    "\xC7\xEB\xB9\xD8\xB1\xD5" "AutoCAD" "\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0 !";

// "安装完成，重启CAD即可使用 !"
inline const char kDoneMessage[] =
    "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9\xA3\xAC\xD6\xD8\xC6\xF4" "CAD" "\xBC\xB4\xBF\xC9\xCA\xB9\xD3\xC3 !";

// "未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !"
inline const char kMissingPayloadMessage[] =
    "\xCE\xB4\xD5\xD2\xB5\xBD\xB0\xB2\xD7\xB0\xCB\xF9\xD0\xE8\xB5\xC4"  // 未找到安装所需的
    "Data\xCE\xC4\xBC\xFE\xBC\xD0 !\n\n"                                  // Data文件夹 !
    "\xBF\xC9\xC4\xDC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8"  // 可能安装文件下载
    "\xBA\xF3\xC3\xBB\xD3\xD0\xBD\xE2\xD1\xB9\xA3\xAC\n\n"              // 后没有解压，
    "\xC7\xEB\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xD9\xD6\xB4\xD0\xD0"          // 请解压后再执行
    "SetUp.exe !";

// "拷贝文件 %s 失败，可能原因如下：\n\n1、AutoCAD未关闭\n\n2、系统权限未开放，请以管理者权限登陆系统"
// with %s the target path.
inline const char kCopyFailedFormat[] =
    "\xBF\xBD\xB1\xB4\xCE\xC4\xBC\xFE %s \xCA\xA7\xB0\xDC\xA3\xAC"          // 拷贝文件 %s 失败，
    "\xBF\xC9\xC4\xDC\xD4\xAD\xD2\xF2\xC8\xE7\xCF\xC2\xA3\xBA\n\n"          // 可能原因如下：
    "1\xA1\xA2"                                                             // 1、
    "AutoCAD\xCE\xB4\xB9\xD8\xB1\xD5\n\n"                                   // AutoCAD未关闭
    "2\xA1\xA2\xCF\xB5\xCD\xB3\xC8\xA8\xCF\xDE\xCE\xB4\xBF\xAA\xB7\xC5"     // 2、系统权限未开放
    "\xA3\xAC\xC7\xEB\xD2\xD4\xB9\xDC\xC0\xED\xD5\xDF\xC8\xA8\xCF\xDE"      // ，请以管理者权限
    "\xB5\xC7\xC2\xBD\xCF\xB5\xCD\xB3";                                     // 登陆系统

// "%s 是一个链接（联接点或符号链接），为安全起见，不能安装到这里。\n\n请选择其他安装目录 !"
// with %s the install folder, its sub-folder or a link inside that.
inline const char kLinkRefusedFormat[] =
    "%s \xCA\xC7\xD2\xBB\xB8\xF6\xC1\xB4\xBD\xD3"                          // %s 是一个链接
    "\xA3\xA8\xC1\xAA\xBD\xD3\xB5\xE3\xBB\xF2\xB7\xFB\xBA\xC5\xC1\xB4\xBD\xD3\xA3\xA9\xA3\xAC"  // （联接点或符号链接），
    "\xCE\xAA\xB0\xB2\xC8\xAB\xC6\xF0\xBC\xFB\xA3\xAC"                      // 为安全起见，
    "\xB2\xBB\xC4\xDC\xB0\xB2\xD7\xB0\xB5\xBD\xD5\xE2\xC0\xEF\xA1\xA3\n\n"      // 不能安装到这里。
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC !";  // 请选择其他安装目录 !

// "无法为安装目录 %s 设置访问权限（FAT格式的磁盘或网络共享不支持权限）。\n\n安装将继续，但其他用户可能修改安装的文件。"
// with %s the install folder: shown once, and the installation goes on.
inline const char kUnprotectedFolderFormat[] =
    "\xCE\xDE\xB7\xA8\xCE\xAA\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC %s "          // 无法为安装目录 %s
    "\xC9\xE8\xD6\xC3\xB7\xC3\xCE\xCA\xC8\xA8\xCF\xDE"                      // 设置访问权限
    "\xA3\xA8" "FAT" "\xB8\xF1\xCA\xBD\xB5\xC4\xB4\xC5\xC5\xCC"              // （FAT格式的磁盘
    "\xBB\xF2\xCD\xF8\xC2\xE7\xB9\xB2\xCF\xED\xB2\xBB\xD6\xA7\xB3\xD6\xC8\xA8\xCF\xDE"  // 或网络共享不支持权限
    "\xA3\xA9\xA1\xA3\n\n"                                                  // ）。
    "\xB0\xB2\xD7\xB0\xBD\xAB\xBC\xCC\xD0\xF8\xA3\xAC"                      // 安装将继续，
    "\xB5\xAB\xC6\xE4\xCB\xFB\xD3\xC3\xBB\xA7\xBF\xC9\xC4\xDC"              // 但其他用户可能
    "\xD0\xDE\xB8\xC4\xB0\xB2\xD7\xB0\xB5\xC4\xCE\xC4\xBC\xFE\xA1\xA3";     // 修改安装的文件。

// "无法确保 %s 只有管理员能更改（其他用户可能替换它，或无法为它设置访问权限），为安全起见，不能安装到这里。\n\n请选择其他安装目录（例如 Program Files 下的目录）!"
// with %s the first folder or file on the way to the install folder that
// others could replace, or whose owner and list cannot be set.
inline const char kUntrustedFolderFormat[] =
    "\xCE\xDE\xB7\xA8\xC8\xB7\xB1\xA3 %s "                                  // 无法确保 %s
    "\xD6\xBB\xD3\xD0\xB9\xDC\xC0\xED\xD4\xB1\xC4\xDC\xB8\xFC\xB8\xC4"      // 只有管理员能更改
    "\xA3\xA8\xC6\xE4\xCB\xFB\xD3\xC3\xBB\xA7\xBF\xC9\xC4\xDC\xCC\xE6\xBB\xBB\xCB\xFC\xA3\xAC"  // （其他用户可能替换它，
    "\xBB\xF2\xCE\xDE\xB7\xA8\xCE\xAA\xCB\xFC\xC9\xE8\xD6\xC3"                  // 或无法为它设置
    "\xB7\xC3\xCE\xCA\xC8\xA8\xCF\xDE\xA3\xA9\xA3\xAC"                          // 访问权限），
    "\xCE\xAA\xB0\xB2\xC8\xAB\xC6\xF0\xBC\xFB\xA3\xAC"                          // 为安全起见，
    "\xB2\xBB\xC4\xDC\xB0\xB2\xD7\xB0\xB5\xBD\xD5\xE2\xC0\xEF\xA1\xA3\n\n"      // 不能安装到这里。
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC"  // 请选择其他安装目录
    "\xA3\xA8\xC0\xFD\xC8\xE7 Program Files "                                 // （例如 Program Files
    "\xCF\xC2\xB5\xC4\xC4\xBF\xC2\xBC\xA3\xA9!";                              // 下的目录）!

// "无法创建安装目录 %s（上级目录不存在，或已有同名的文件）。\n\n请选择其他安装目录 !"
// with %s the chosen folder or its sub-folder.
inline const char kFolderNotMadeFormat[] =
    "\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC %s"          // 无法创建安装目录 %s
    "\xA3\xA8\xC9\xCF\xBC\xB6\xC4\xBF\xC2\xBC\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xAC"  // （上级目录不存在，
    "\xBB\xF2\xD2\xD1\xD3\xD0\xCD\xAC\xC3\xFB\xB5\xC4\xCE\xC4\xBC\xFE\xA3\xA9\xA1\xA3\n\n"  // 或已有同名的文件）。
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC !";  // 请选择其他安装目录 !

// ---- The setup dialog's captions ---------------------------------------

// "Velmarix软件 V%d.0%d" and "Velmarix软件 V%d.%d": year and month of the
// version, the month below 10 or not.
inline const char kVersionCaptionSingleDigitMonth[] = "Velmarix\xC8\xED\xBC\xFE V%d.0%d";
inline const char kVersionCaptionTwoDigitMonth[] = "Velmarix\xC8\xED\xBC\xFE V%d.%d";
// "( %d位 AutoCAD版 )" with the edition's bitness.
inline const char kBitnessCaptionFormat[] = "( %d\xCE\xBB AutoCAD\xB0\xE6 )";
// "宋体": the face of both captions' fonts.
inline const char kCaptionFontFace[] = "\xCB\xCE\xCC\xE5";

// ---- The folder picker -------------------------------------------------

// "请选择安装目录：": the picker's caption and its instruction.
inline const char kPickerText[] = "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA3\xBA";
// The picker's questions and warnings, with %s the typed folder.
inline const char kCreateFolderQuestionFormat[] =
    "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?";
inline const char kInvalidFolderFormat[] = "The folder:\n\n%s\n\nis invalid. Please reenter.";
inline const char kCannotCreateFolderFormat[] =
    "The folder:\n\n%s\n\ncan not be created. Please double check.";

}  // namespace quorin

#endif  // QUORIN_CORE_MESSAGES_H_

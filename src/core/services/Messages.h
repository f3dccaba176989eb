/*
 * Holds the program's shown and written texts as named constants in orvex::text, so each wording
 * is changed in one place and callers refer to it by name. Texts with printf-style fields (%d,
 * %04d, %lld, %s) are formats that callers fill in. Texts that end in a line break or in ": " are
 * prefixes that a path, file name or value is appended to. The file declares nothing but these
 * constants and includes no other header.
 */
#pragma once

// Texts the program shows or writes; each exists once.
namespace orvex::text {

inline constexpr const char* kAppName = "Orvex";        // caption of boxes without their own
inline constexpr const char* kWindowTitle = "Norvalis"; // main window, save prompt
// Ends in a line break, so whatever is written next starts on a line of its own.
inline constexpr const char* kChangeDirectoryFailed = "Could not change directory.\n";
inline constexpr const char* kWrongProjectType = "工程文件类型错误";
inline constexpr const char* kDataFileDamaged = "数据文件损坏";
inline constexpr const char* kSavePrompt = "项目被修改，是否保存项目";
// Ends in a line break so the path of the file that could not be written follows on its own line.
inline constexpr const char* kWriteFailed = "无法写入文件，项目未保存：\n";
// The files that were left unmoved are listed after the line break.
inline constexpr const char* kSavedUnfinished =
    "项目已保存，但以下文件未能移到原处；再次打开或保存项目时将自动完成：\n";
// kSaveBusy and kLoadBusy also end in a line break, for the project's path.
inline constexpr const char* kSaveBusy = "另一个程序正在保存此项目，项目未保存，请稍后再试：\n";
inline constexpr const char* kLoadBusy = "另一个程序正在保存此项目，请稍后再打开：\n";
// A prefix as well: the refused location follows the line break.
inline constexpr const char* kSaveAsRefused =
    "另存为的位置已有不属于项目数据的文件或文件夹，为免覆盖，项目未保存：\n";

// A title and two text lines in the shape of a ProgressWindow's title and its two lines. The
// second line takes four %d values in text order: line, line count, point, point count, for
// example 2, 5, 17, 40.
inline constexpr const char* kLoadTitle = "数据导入";
inline constexpr const char* kLoadLine1 = "数据导入中，请稍候...";
inline constexpr const char* kLoadLine2 = "正在导入线%d（共%d）点%d（共%d）的数据";
// The same four-integer layout as the import texts, used while saving.
inline constexpr const char* kSaveTitle = "数据保存";
inline constexpr const char* kSaveLine1 = "数据保存中，请稍候...";
inline constexpr const char* kSaveLine2 = "正在保存线%d（共%d）点%d（共%d）的数据";
inline constexpr const char* kCancelMessage = "Cancel Message";

inline constexpr const char* kEnterInteger = "Enter an integer.";
inline constexpr const char* kEnterNumber = "Enter a number.";
inline constexpr const char* kGateCountTooSmall = "时间段必须大于2";
// The gate settings the computation refuses (GateProblemText in gates/LineGates.h).
inline constexpr const char* kGateNoCurves = "the line has no curves to take gates from";

inline constexpr const char* kPreprocessCaption = "数据预处理";
inline constexpr const char* kRestoreCurrent = "恢复当前点的原始数据";
inline constexpr const char* kRestoreAll = "恢复所有点的原始数据";
inline constexpr const char* kGateStartNotPositive = "时间道起点必须大于0";
inline constexpr const char* kGateStartNotBelowEnd =
    "时间道起点必须小于终点（终点不超过最短曲线的末端）";

inline constexpr const char* kOpenTitle = "打开项目";
inline constexpr const char* kSaveAsTitle = "保存项目";
// Follows the FileRequest filter form: a name with its pattern, ";;", then the catch-all entry.
inline constexpr const char* kProjectFilter = "Project Files (*.prj);;All Files (*)";
// %04d pads to four digits, so 7 gives the name ending in 0007; numbers above 9999 keep all their
// digits.
inline constexpr const char* kDefaultProjectName = "工程%04d";

inline constexpr const char* kSurferNotFound = "未发现Surfer软件，请指定Surfer软件的安装路径";
inline constexpr const char* kSurferPathBroken = "Surfer软件路径设置错误，或损坏";
inline constexpr const char* kScriptMissing = "脚本文件错误,请重新操作";
inline constexpr const char* kScriptWriteFailed = "生成脚本文件错误";
inline constexpr const char* kSectionFileFailed = "生成文件失败";
inline constexpr const char* kNoGateData = "没有可导出的时间道数据";
inline constexpr const char* kExportSucceeded = "导出成功";
inline constexpr const char* kExportFailed = "导出失败";
// The line and point labels pad with %04d, so 12 becomes 0012.
inline constexpr const char* kLineLabel = "线号%04d";
inline constexpr const char* kPointLabel = "点号%04d";
inline constexpr const char* kCurveTitle = "归一化电压曲线";
inline constexpr const char* kProfileTitle = "多测道曲线 [线%04d]";

inline constexpr const char* kNoDirection = "请至少选择一个方向";
inline constexpr const char* kOneDirection =
    "超前探断面至少需要两个方向上的测点才能成图，请再选择方向";
inline constexpr const char* kSectionNotFinite =
    "参数过大，断面数据超出数值范围，未生成文件（请检查点距和深度系数）";
// The adjacent literals join into one text at compile time. It ends in a line break for the
// refused path.
inline constexpr const char* kScriptPathRefused =
    "文件路径中含有脚本无法写入的字符（双引号、换行或GBK无法表示的字符），"
    "请换一个文件夹或文件名：\n";
inline constexpr const char* kGateCacheFailed = "无法保存手工修改的时间道数据：\n";
inline constexpr const char* kSettingsFailed = "无法保存设置文件：\n";
// The text is left open after its opening parenthesis, so the exit code and the closing mark are
// appended to it.
inline constexpr const char* kScripterFailed = "Surfer脚本运行失败，未生成图像（退出码 ";

// Section data and the renderer's script, grid and image.
inline constexpr const char* kGateValueNotPositive = "时间道数据必须大于0，无法计算电阻率";
inline constexpr const char* kResistivityInvalid = "电阻率计算结果无效";
inline constexpr const char* kResistivityFlat = "所有电阻率相同，无法生成断面";
inline constexpr const char* kDataNotFinite = "数据中有不是有限数的值";
inline constexpr const char* kTooFewPoints = "数据文件中不同的点少于三个";
inline constexpr const char* kDataRangeTooLarge = "数据文件的数值范围过大";
inline constexpr const char* kCollinear = "数据文件中所有的点在一条直线上";
inline constexpr const char* kNoNodeInside = "网格中没有落在数据范围内的节点";
// %d takes the number of the bad line. The text ends in ": " so the offending content can follow.
inline constexpr const char* kBadDataLine = "数据文件第 %d 行不是三个数: ";
// This text and the next end in ": " for the file name.
inline constexpr const char* kDataFileUnreadable = "无法读取数据文件: ";
inline constexpr const char* kDataFileTooLarge = "数据文件过大: ";
inline constexpr const char* kScriptTooLarge = "脚本文件过大，不是本程序写的脚本";
inline constexpr const char* kScriptInFileNotQuoted =
    "脚本中的数据文件名（InFile）不是带引号的文字";
inline constexpr const char* kScriptInFileUnterminated =
    "脚本中的数据文件名（InFile）缺少结尾的引号";
inline constexpr const char* kScriptNoInFile = "脚本中没有数据文件（InFile）";
inline constexpr const char* kScriptInFileEmpty = "脚本中的数据文件名（InFile）为空";
inline constexpr const char* kScriptFanAnglesNotNumbers =
    "脚本中的扇形角度（sAngle、eAngle）不是数";
// Ends in ": " for the script's file name, like kDoiFileUnreadable and kDoiFileInvalid.
inline constexpr const char* kScriptUnreadable = "无法读取脚本文件: ";
inline constexpr const char* kColourLimitsNotNumbers = "色标范围（cMin、cMax）必须是两个数";
inline constexpr const char* kColourLimitsNotPositive = "色标范围必须大于0（对数色标）";
inline constexpr const char* kColourLimitsOrder = "色标下限必须小于上限";
inline constexpr const char* kScriptLogScaleInvalid =
    "脚本中的对数色标（LogScale）不是 True 或 False";
inline constexpr const char* kLogValueNotPositive = "对数色标的数据必须大于0";
inline constexpr const char* kDoiFileUnreadable = "无法读取探测深度线文件: ";
inline constexpr const char* kDoiFileInvalid = "探测深度线文件格式错误: ";
inline constexpr const char* kNoInvertedModel = "没有反演结果可以写入断面";

// The sounding: apparent resistivity per gate.
inline constexpr const char* kSoundingNoRamp =
    "the point's current record shows no turn-off ramp; give its length with --ramp-us";
inline constexpr const char* kSoundingNoCurve = "the point has no measurements to take gates from";
inline constexpr const char* kSoundingLoopInvalid = "loop sides and turns must be greater than 0";
inline constexpr const char* kSoundingRampInvalid = "--ramp-us must be 0 or more";
// Ends in "not " so the rejected value is appended directly.
inline constexpr const char* kSoundingSpaceInvalid = "--space: whole or half, not ";

// Chart titles, axis titles and status panes.
inline constexpr const char* kTimeTitle = "时间(us)";
inline constexpr const char* kVoltageTitle = "电压(uV)";
inline constexpr const char* kNormalisedTitle = "归一化电压(uV/A)";
inline constexpr const char* kCurrentTitle = "电流(A)";
inline constexpr const char* kVoltageName = "电压";
inline constexpr const char* kNormalisedName = "归一化电压";
inline constexpr const char* kCurrentName = "电流";
inline constexpr const char* kResistivityName = "视电阻率";
inline constexpr const char* kResistivityTitle = "视电阻率(Ω·m)";
// %s takes the chart name, then line, point and measurement padded to four digits. For example,
// name, 3, 12, 1 gives "... [线号0003 点号0012 测量0001]".
inline constexpr const char* kMeasurementHeader = "%s        [线号%04d 点号%04d 测量%04d]";
// The same as kMeasurementHeader without the measurement field; kLineHeader keeps only the line.
inline constexpr const char* kPointHeader = "%s        [线号%04d 点号%04d]";
inline constexpr const char* kLineHeader = "%s        [线号%04d]";
inline constexpr const char* kPointAxisTitle = "点号";
inline constexpr const char* kLinePane = "线号";
inline constexpr const char* kPointPane = "点号";
inline constexpr const char* kMeasurementPane = "测量";
inline constexpr const char* kLengthPane = "数据长度";
// These pane values use %lld, so they need long long arguments. Each ends in a space.
inline constexpr const char* kLinePaneValue = "线号%04lld ";
inline constexpr const char* kPointPaneValue = "点号%04lld ";
inline constexpr const char* kMeasurementPaneValue = "测量%04lld ";
// %lld is the data length in microseconds.
inline constexpr const char* kLengthPaneValue = "数据长度%lld us ";

// The preprocessing dialog, the export file choosers, the names of the files written.
inline constexpr const char* kProfileChartTitle = "多测道曲线";
inline constexpr const char* kLinearAxes = "普通坐标";
inline constexpr const char* kLogarithmicAxes = "对数坐标";
inline constexpr const char* kPointCurveTitle = "归一化电压曲线 [点号%04d]";
inline constexpr const char* kSaveSectionTitle = "保存数据";
inline constexpr const char* kExportRawTitle = "导出数据";
inline constexpr const char* kRawCsvName = "_线%04d_原始数据_%d_%d.csv";
// One CSV header cell per point, carrying its trailing comma as the separator.
inline constexpr const char* kRawCsvColumn = "点号%04d(uV/A),";
// These four suffixes match the patterns given for RoofFloorFileName, AdvanceFileName,
// InvertedFileName and InvertedFanFileName. The line is padded to four digits; start and end are
// not padded.
inline constexpr const char* kRoofFloorName = "_线%04d_顶底板_%d_%d.dat";
inline constexpr const char* kAdvanceName = "_线%04d_超前探_%d_%d.dat";
inline constexpr const char* kInvertedName = "_线%04d_反演_%d_%d.dat";
inline constexpr const char* kInvertedFanName = "_线%04d_超前探反演_%d_%d.dat";
inline constexpr const char* kInvertedTitle = "反演电阻率断面图";
inline constexpr const char* kOhmMetreTitle = "电阻率(Ω·m)";

// The inversion of a line in the preprocessing dialog.
inline constexpr const char* kInversionTitle = "反演";
inline constexpr const char* kInversionLine1 = "反演中，请稍候...";
// %04d takes the line number and %d the count of points being inverted.
inline constexpr const char* kInversionLine2 = "正在反演线%04d的%d个测点";
inline constexpr const char* kInversionNoGates =
    "没有可用于反演的时间道数据（时间道数据须大于0且高于噪声）";
inline constexpr const char* kInversionLayersRange = "层数必须在2到200之间";
inline constexpr const char* kInversionLateralNotPositive =
    "横向约束必须大于0（不约束请选择单点反演）";
// %04d line and point, as in kInversionNoModel below.
inline constexpr const char* kInversionModelHeader = "反演模型 [线号%04d 点号%04d]";
inline constexpr const char* kInversionNoModel = "反演模型 [线号%04d 点号%04d] 无可用数据";
inline constexpr const char* kDepthTitle = "深度(m)";
inline constexpr const char* kTrueResistivityTitle = "电阻率(Ω·m)";
inline constexpr const char* kNoValue = "—";

// The report of a line ("导出报告", orvex-cli report) and the texts of its pages.
inline constexpr const char* kReportButton = "导出报告";
inline constexpr const char* kReportSaveTitle = "保存报告";
inline constexpr const char* kReportFilter = "PDF Files (*.pdf);;All Files (*)";
// The same layout as the section names, with a .pdf ending that matches kReportFilter.
inline constexpr const char* kReportName = "_线%04d_报告_%d_%d.pdf";
inline constexpr const char* kReportProgressLine1 = "正在生成测线报告，请稍候...";
// Here the line is an unpadded %d, unlike the file names.
inline constexpr const char* kReportProgressLine2 = "线%d：相对断面、反演、反演断面";
inline constexpr const char* kReportWritten = "报告已导出：\n";
inline constexpr const char* kReportFailed = "报告导出失败：\n";
inline constexpr const char* kReportNoImage = "渲染程序没有生成断面图像：\n";
inline constexpr const char* kReportNoWorkFolder = "无法建立临时文件夹，报告未生成";
inline constexpr const char* kReportNotWritten = "无法写入报告文件：\n";
inline constexpr const char* kReportImageUnreadable = "无法读取断面图像：\n";
inline constexpr const char* kReportHeading = "测线%d 报告";
inline constexpr const char* kReportProject = "项目：";
inline constexpr const char* kReportLine = "测线：";
inline constexpr const char* kReportDate = "日期：";
inline constexpr const char* kReportRelativeSection = "相对电阻率断面";
inline constexpr const char* kReportInvertedSection = "反演电阻率断面（Ω·m）";
inline constexpr const char* kReportDecayCurves = "衰减曲线（误差棒为±1倍标准误差）";
inline constexpr const char* kReportDecayNote =
    "每条曲线为一个测点，共%d个；空心点为反演未采用的时间道";
inline constexpr const char* kReportTimeAxis = "时间 (μs)";
inline constexpr const char* kReportValueAxis = "归一化电压 (μV/A)";
inline constexpr const char* kReportGateSettings = "时间道设置";
// Three %d values: start and end in microseconds, then the gate count.
inline constexpr const char* kReportGateRange = "起点 %d μs，终点 %d μs，道数 %d";
inline constexpr const char* kReportGateTimes = "各道时间 (μs)：";
inline constexpr const char* kReportLoops = "回线参数";
// %s takes the side length already formatted as text and %d the turns; kReportReceiver has the
// same fields.
inline constexpr const char* kReportTransmitter = "发射回线：边长 %s m，%d 匝";
inline constexpr const char* kReportReceiver = "接收回线：边长 %s m，%d 匝";
inline constexpr const char* kReportWholeSpace = "空间：全空间（回线在岩石中）";
inline constexpr const char* kReportHalfSpace = "空间：半空间（回线在地表）";
// %s takes the ramp length already formatted as text, as in kReportRampMeasured.
inline constexpr const char* kReportRampGiven = "关断时间：%s μs（给定）";
inline constexpr const char* kReportRampMeasured = "关断时间：%s μs（由电流记录测得）";
inline constexpr const char* kReportInversion = "反演设置";
// %d is the layer count and %s the first layer's thickness as text.
inline constexpr const char* kReportLayers = "层数 %d，首层厚度 %s m";
inline constexpr const char* kReportLateral = "横向约束（相邻测点对数电阻率差的标准差）%s";
inline constexpr const char* kReportSingle = "各测点单独反演";
inline constexpr const char* kReportTable = "测点";
inline constexpr const char* kReportPointColumn = "点号";
inline constexpr const char* kReportMisfitColumn = "拟合差";
inline constexpr const char* kReportDoiColumn = "探测深度 (m)";
inline constexpr const char* kReportGatesColumn = "可用道数";
inline constexpr const char* kReportNoModel = "—";
// %d page, %d total, for example page 2 of 7.
inline constexpr const char* kReportPage = "第 %d 页，共 %d 页";

} // namespace orvex::text

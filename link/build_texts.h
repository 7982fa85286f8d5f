#pragma once
// Messages of the build road (Auto up to the download image): English with its Korean twin.

#include <string>

#include "platform/message_box.h"

namespace plclink::build_text {

struct BuildTwin {
  const char* en;
  const char* ko;
  std::string Pick(bool korean) const { return korean ? ko : en; }
};

inline constexpr const char* kCaptionError = "Korvane Studio Error !";
inline constexpr const char* kCaptionErrorUpper = "Korvane Studio ERROR !";
inline constexpr const char* kCaptionPlainError = "ERROR !";
inline constexpr const char* kCaptionCompileError = "Korvane Studio COMPILE ERROR !";
inline constexpr const char* kCaptionAsk = "Korvane Studio ";

inline constexpr BuildTwin kEndNotFound{"END Command Not Found !", "END 명령을 찾을 수 없습니다."};
inline constexpr BuildTwin kAskRun{"Do you want execution now ?", "다운로드가 완료되었습니다. 지금 실행하시겠습니까?"};
inline constexpr BuildTwin kBatchNotStarted{"Build batch could not be started : ",
                                            "빌드 배치 파일을 실행할 수 없습니다. : "};
// A batch that ended with a non-zero status: the status, ") : " and the batch's name follow.
inline constexpr BuildTwin kBatchFailed{"Build Batch Error (exit status ", "빌드 배치 파일 실행 에러 (종료 코드 "};
// An earlier build's output that stays: the reason, ") : " and its path follow.
inline constexpr BuildTwin kOutputNotRemoved{"Old Build File Remove Error ", "이전 빌드 파일 삭제 에러 "};
inline constexpr BuildTwin kNoRightToRemove{"no permission to remove it from the studio's folder",
                                            "스튜디오 폴더에서 지울 권한이 없습니다"};
// An output name that is not a plain file (a FIFO, socket, device, folder or link): its path follows.
inline constexpr BuildTwin kOutputNotPlain{"Build File Name Error (not a plain file) : ",
                                           "빌드 파일 이름 에러 (일반 파일이 아닙니다) : "};
// Another studio's build holds the folder: its path follows.
inline constexpr BuildTwin kFolderBusy{"Another build is running in this studio folder : ",
                                       "이 스튜디오 폴더에서 다른 빌드가 실행 중입니다. : "};
// The folder could not be locked for the build: the reason, ") : " and its path follow.
inline constexpr BuildTwin kFolderNotLocked{"Studio Folder Lock Error ", "스튜디오 폴더 잠금 에러 "};
// The batch still runs after the limit: its name, then kBatchRunningFor, the seconds and kEndBatch.
inline constexpr BuildTwin kBatchStillRunning{"The build batch ", "빌드 배치 파일 "};
inline constexpr BuildTwin kBatchRunningFor{" has been running for more than ",
                                            " 이(가) 끝나지 않았습니다. 실행 시간(초) : "};
inline constexpr BuildTwin kEndBatch{
    " seconds.\r\nIt may be waiting for input, a file or a device that never comes.\r\n"
    "End the batch now ? (No : wait on)",
    "\r\n오지 않는 입력, 파일이나 장치를 기다리고 있을 수 있습니다.\r\n지금 배치 파일을 끝내시겠습니까? (아니오 : 계속 기다림)"};
// The user ended the batch: its name follows.
inline constexpr BuildTwin kBatchEnded{"Build batch ended by the user : ", "사용자가 빌드 배치 파일을 끝냈습니다. : "};
inline constexpr BuildTwin kNothingBuilt{"\r\nNothing was built or downloaded.",
                                         "\r\n빌드와 다운로드를 하지 않았습니다."};

// Listing scan.
inline constexpr BuildTwin kFileNotFound{"File not found : ", "파일을 찾을 수 없습니다. : "};
inline constexpr BuildTwin kOpenError{"Open Error:", "파일 오픈 에러 :"};
inline constexpr BuildTwin kLadderCompileError{"Ladder compile Error ", "컴파일도중 에러가 발생했습니다.  "};

// HEX reader and image.
inline constexpr BuildTwin kImageOpenError{"File Open Error : ", "파일 오픈 에러 : "};
inline constexpr BuildTwin kAssembleCodeError{"Assemble Code Error : ", "어셈블 코드 에러 : "};
inline constexpr const char* kHexFormatError = "Hex File Format Error !";
inline constexpr const char* kHexChecksumError = "Hex File Format Error ! Check Sum Error !";
inline constexpr BuildTwin kArchiveTooLarge{"Source archive is larger than 32767 bytes : ",
                                            "소스 압축 파일이 32767 바이트보다 큽니다. : "};

}  // namespace plclink::build_text

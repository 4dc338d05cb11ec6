#pragma once

// The web service's protocol, shared by the client and our service.
// JSON over HTTP; the show credential travels in the Authorization header as
// "Bearer <credential>", the credential type in X-Kivo-Product-Type; a change
// log fetched through a download link carries a one-time token in
// X-Kivo-Download-Token and comes enciphered with keys derived from the show's
// key data, the link's content key and kDownloadTag.
namespace kivo::networking::protocol {

constexpr const char* kDownloadTag = "KVDL1";

constexpr const char* kAuthorizationHeader = "Authorization";
constexpr const char* kBearerPrefix = "Bearer ";
constexpr const char* kProductTypeHeader = "X-Kivo-Product-Type";
constexpr const char* kDownloadTokenHeader = "X-Kivo-Download-Token";

constexpr const char* kShowFilesPath = "api/v1/show/files";    // GET: show and file list
constexpr const char* kShowFilePath = "api/v1/show/file";      // GET ?name=<relative name>: the bytes
constexpr const char* kLogsPath = "api/v1/logs";               // GET: list; POST: upload
constexpr const char* kLatestLogPath = "api/v1/logs/latest";   // GET: newest entry
constexpr const char* kLogLinkPath = "api/v1/logs/link";       // GET ?major=&minor=: download record
constexpr const char* kLogDownloadPath = "api/v1/logs/download"; // GET with the token header

constexpr const char* kFileTypeLog = "LOG";
constexpr const char* kFileTypeFile = "FILE";

constexpr int kDefaultPort = 8470;
constexpr long long kMaxChangelogBytes = 16LL * 1024 * 1024;

} // namespace kivo::networking::protocol

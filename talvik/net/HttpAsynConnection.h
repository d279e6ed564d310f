#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/NetworkBudget.h"
#include "net/RequestText.h"

namespace talvik2d {
namespace network {

class HttpCancellation;
class HttpRequest;

// One synchronous HTTP transfer on the calling thread (libcurl, on a multi handle of its own so that another
// thread can end it): the Linux stand-in for the platform's URL connection. Keeps the status, headers and
// body of the last response only.
class HttpAsynConnection {
public:
    std::string srcURL;
    std::string sslFile; // CA file, the only anchor when set
    long timeoutSeconds = 30;
    long totalTimeoutSeconds = 0;     // the whole transfer, 0 = no limit
    CurlHopGuard::Cookies cookiesFor; // the Cookie header of each hop, when set
    CurlHopGuard::Rule addressRule;   // a rule every hop must pass besides never leaving https, when set
    size_t maxBodyBytes = 0;          // a longer (decoded) body fails the transfer; 0: no bound
    size_t maxHeaderBytes = HeaderLineBound::kDefaultMaxBytes; // header and trailer lines together; 0: no bound
    size_t maxHeaderLines = HeaderLineBound::kDefaultMaxLines;
    std::shared_ptr<HttpCancellation> cancellation; // ends the transfer from another thread, when set

    std::vector<std::pair<std::string, std::string>> responseHeader;
    long responseCode = 0;
    std::string statusString;
    std::vector<std::string> setCookies; // Set-Cookie values of the last response
    std::string effectiveUrl;
    std::string connError; // set when the transfer failed
    bool finish = false;
    bool bodyTooLarge = false;
    bool overBudget = false; // the body would have taken the process's connections past their NetworkBudget
    bool headerTooLarge = false;
    bool cancelled = false;

    // Runs the request to its end; false with connError set on a transport failure.
    bool startRequest(HttpRequest* request);
    // "HTTP/1.1 <code> <reason>" and one "Name: value" line per header, without the final line break.
    std::string headerBlock() const;

    // The header lines a request sends ("Name: value" each, a later one of a name replacing an earlier), or false
    // (why set) when one fails RequestText's check: a name that is no token, a control byte in a value.
    static bool buildHeaderLines(const std::vector<std::string>& lines, std::vector<RequestText>* out,
                                 std::string* why);
    static const char* reasonPhrase(long code);

    // Takes one line as libcurl hands it over: a field's value never holds CR, LF or NUL, a folded line joins the
    // field before it, a line without a field name is dropped. False ends the transfer (past the bound).
    bool onHeaderLine(const char* data, size_t length);
    // False ends the transfer (the body passed its bound, or the process's budget).
    bool onBodyData(const char* data, size_t length);
    // Moves the body into out (replacing what it held), with room for one more byte (a caller's terminator);
    // each piece is let go as it is copied, so the body is not held twice. The body's part of the network budget
    // goes into share. False, with connError set and nothing taken, when the whole body does not fit the budget
    // beside its pieces.
    bool takeBody(std::vector<char>* out, NetworkBudgetShare* share);

private:
    void clearBody();
    // Runs the prepared handle to its end, or until cancelled; libcurl's result code.
    int perform(void* handle);

    // The body in pieces as it arrives: growing one buffer would copy it and hold it twice on each growth.
    std::vector<std::vector<char>> _bodyPieces;
    size_t _bodySize = 0;
    NetworkBudgetShare _bodyShare; // the pieces' room
    size_t _declaredLength = 0;    // the last response's Content-Length, 0 when none
    HeaderLineBound _headerBound;
    bool _foldTarget = false; // the last line was a field a folded line continues
};

} // namespace network
} // namespace talvik2d

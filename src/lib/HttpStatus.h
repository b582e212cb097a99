#pragma once

// What an HTTP status says, read the same way wherever Kandil meets one (its own requests, the
// pages the engine loads).
class HttpStatus
{
public:
    enum class Kind
    {
        NoAnswer,     // 0: no answer came
        Success,      // 2xx
        NotModified,  // 304: nothing was asked for that could be unchanged
        Redirect,     // the other 3xx
        Unauthorised, // 401
        Busy,         // 408, 429, 503: the server cannot serve now and says so
        FrontEndDown, // 502, 504: a front-end answers for a server behind it that it cannot reach
        ServerError,  // the other 5xx
        Refused,      // the other 4xx
        Unexpected    // 1xx as the last answer, 6xx and above
    };

    static Kind read(int status);
};

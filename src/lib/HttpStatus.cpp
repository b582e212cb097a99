#include "HttpStatus.h"

HttpStatus::Kind HttpStatus::read(int status)
{
    if (status == 0)
        return Kind::NoAnswer;
    if (status >= 200 && status < 300)
        return Kind::Success;
    if (status == 304)
        return Kind::NotModified;
    if (status >= 300 && status < 400)
        return Kind::Redirect;
    if (status == 401)
        return Kind::Unauthorised;
    if (status == 408 || status == 429 || status == 503)
        return Kind::Busy;
    if (status == 502 || status == 504)
        return Kind::FrontEndDown;
    if (status >= 500 && status < 600)
        return Kind::ServerError;
    if (status >= 400 && status < 500)
        return Kind::Refused;
    return Kind::Unexpected;
}

#!/usr/bin/python3
"""An independent SOAP peer (python3-zeep) for the interoperability test.

  interop.py WSDL decode DIR
      Decodes every captured request DIR/<n>-<operation>.xml against the WSDL, and the series of
      createMeasurements with base64, zlib and struct. Prints one JSON object per file, in order.
  interop.py WSDL call BASE USER PASSWORD [CAFILE]
      Calls every operation of the service at BASE with a WS-Security user-name token (password as
      text) and prints the answers as JSON, by operation.
"""
import base64
import json
import os
import struct
import sys
import zlib

import requests
import zeep
import zeep.helpers
from lxml import etree
from zeep.transports import Transport
from zeep.wsse.username import UsernameToken

TNS = "{http://zeredira.havelmoor.example/Tollmere/wsdl}"
ACCOUNT_OPERATIONS = {"isAccountValid", "checkVersion", "resendPassword", "getTimeZoneNames"}


def plain(value):
    return json.loads(json.dumps(zeep.helpers.serialize_object(value), default=str))


def series_values(text, kind):
    packed = zlib.decompress(base64.b64decode(text, validate=True))
    if kind == "rr":
        return list(struct.unpack(">%dH" % (len(packed) // 2), packed))
    if kind.endswith("16bit"):
        return list(struct.unpack(">%dh" % (len(packed) // 2), packed))
    return list(struct.unpack("%db" % len(packed), packed))


def decode(client, directory):
    results = []
    for name in sorted(os.listdir(directory), key=lambda n: int(n.split("-")[0])):
        operation = name.split("-", 1)[1][: -len(".xml")]
        binding = "AccountServiceBinding" if operation in ACCOUNT_OPERATIONS else "ExternalUploader63ServiceBinding"
        with open(os.path.join(directory, name), "rb") as f:
            envelope = etree.fromstring(f.read())
        body = client.wsdl.bindings[TNS + binding].get(operation).input.deserialize(envelope)
        result = {"operation": operation, "body": plain(body)}
        if operation == "createMeasurements":
            result["decoded"] = [
                {
                    "rr": series_values(m.rriData, "rr"),
                    "series": {s.type: series_values(s.series, s.type) for s in (m.series or [])},
                }
                for m in body.measurement
            ]
        results.append(result)
    return results


def services(client, base):
    account = client.create_service(TNS + "AccountServiceBinding", base + "AccountService")
    uploader = client.create_service(TNS + "ExternalUploader63ServiceBinding", base + "External/Uploader63")
    return account, uploader


def encoded(values, fmt):
    return base64.b64encode(zlib.compress(struct.pack(fmt % len(values), *values))).decode("ascii")


def refused_by_schema(build):
    """The message zeep refuses to build from the WSDL's occurrence rules, or None when it builds."""
    try:
        build()
        return None
    except zeep.exceptions.ValidationError as error:
        return error.message


def call(wsdl, base, user, password, cafile):
    session = requests.Session()
    session.trust_env = False  # loopback only: no proxy, and the CA named here, not the environment's
    session.verify = cafile if cafile else True
    transport = Transport(session=session)
    client = zeep.Client(wsdl, wsse=UsernameToken(user, password), transport=transport)
    account, uploader = services(client, base)
    results = {
        "isAccountValid": account.isAccountValid(),
        "checkVersion": account.checkVersion(clientProduct="Uploader", clientVersion="3.0.5.0"),
        "resendPassword": account.resendPassword(username="nobody"),
        "getTimeZoneNames": account.getTimeZoneNames(timeZoneOffset=120),
        "getUsers": uploader.getUsers(onlyPro=False),
        "getUserInfo": uploader.getUserInfo(),
    }
    own = {"userId": 1, "language": "fi", "timeZoneName": "FLE Standard Time", "manualPersonId": False}
    results["setUserInfo"] = uploader.setUserInfo(newPassword="", userAccount=dict(own, role=["PRO", "USER"]))
    person = {"userId": 0, "personName": "ZP-1", "manualPersonId": False}
    results["roleRequired"] = {
        "User": refused_by_schema(lambda: uploader.updateUser(users=[person])),
        "UserAccount": refused_by_schema(lambda: uploader.setUserInfo(userAccount=own)),
    }
    results["updateUser"] = uploader.updateUser(users=[dict(person, role=["USER"])])
    results["setPersonalInfo"] = uploader.setPersonalInfo(person={"height": 170.5, "isMale": True}, userId=10)
    measurement = {
        "startTimeTz": 1262347200000,
        "deviceName": "zeep",
        "rriData": encoded([1000, 65535, 800], ">%dH"),
        "series": [
            {"type": "AccelerationX16bit", "sampling": 0.04, "series": encoded([-2, 300], ">%dh"), "range": 8},
            {"type": "AccelerationY16bit", "sampling": 0.04, "series": encoded([5, -5], ">%dh"), "range": 8},
            {"type": "AccelerationZ16bit", "sampling": 0.04, "series": encoded([0, 1], ">%dh"), "range": 8},
        ],
    }
    results["createMeasurements"] = uploader.createMeasurements(userId=10, measurement=[measurement])
    results["setSomeDeviceStatistics"] = uploader.setSomeDeviceStatistics(
        device=[{"name": "HW2-zeep", "measurementCount": 3, "totalDuration": 7200000}])
    results["getMeasurementHeaders"] = uploader.getMeasurementHeaders(userId=10)
    measurement_ids = [header.measurementId for header in results["getMeasurementHeaders"]]
    results["setAssessmentMeasurements"] = uploader.setAssessmentMeasurements(
        assessmentId=100, measurementId=measurement_ids)
    results["getAssessments"] = uploader.getAssessments(userId=10, status=["None", "Some"])
    results["getAssessment"] = uploader.getAssessment(assessmentId=100)
    results["getGroupAssessments"] = uploader.getGroupAssessments(includeComplete=True)
    results["setAssessmentDevice"] = uploader.setAssessmentDevice(assessmentId=100, deviceName="HW2-zeep")
    results["getReservees"] = uploader.getReservees(deviceName=["HW2-0042", "HW2-zeep"])
    results["updateJournalMarkers"] = uploader.updateJournalMarkers(
        userId=10,
        marker=[{"timeTz": 1274380201000, "type": "Sleep", "endTimeTz": 1274382000000, "quality": "Good"}],
        note=[{"date": 1274313600000, "alcoholUnits": 2}])
    results = {name: plain(value) for name, value in results.items()}
    stranger = zeep.Client(wsdl, wsse=UsernameToken(user, password + "-wrong"), transport=transport)
    try:
        services(stranger, base)[1].getUserInfo()
        results["wrongPassword"] = "accepted"
    except zeep.exceptions.Fault as fault:
        results["wrongPassword"] = fault.message
    return results


def main(argv):
    wsdl, mode = argv[1], argv[2]
    if mode == "decode":
        client = zeep.Client(wsdl, settings=zeep.Settings(strict=True))
        print(json.dumps(decode(client, argv[3])))
    elif mode == "call":
        print(json.dumps(call(wsdl, argv[3], argv[4], argv[5], argv[6] if len(argv) > 6 else None)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

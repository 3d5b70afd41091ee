#!/usr/bin/python3
"""An independent SOAP peer (python3-zeep) for the interoperability test.

  interop.py WSDL decode DIR
      Decodes every captured request DIR/<n>-<operation>.xml against the WSDL, and the series of
      createMeasurements with base64, zlib and struct. Prints one JSON object per file, in order.
  interop.py WSDL call BASE USER PASSWORD [CAFILE]
      Calls the service at BASE with a WS-Security user-name token (password as text) and prints
      the answers as JSON.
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
ACCOUNT_OPERATIONS = {"isAccountValid", "checkVersion", "getTimeZoneNames"}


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


def call(wsdl, base, user, password, cafile):
    session = requests.Session()
    session.trust_env = False  # loopback only: no proxy, and the CA named here, not the environment's
    session.verify = cafile if cafile else True
    transport = Transport(session=session)
    client = zeep.Client(wsdl, wsse=UsernameToken(user, password), transport=transport)
    account, uploader = services(client, base)
    results = {
        "isAccountValid": plain(account.isAccountValid()),
        "getUsers": plain(uploader.getUsers(onlyPro=False)),
        "getUserInfo": plain(uploader.getUserInfo()),
    }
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
    results["createMeasurements"] = plain(uploader.createMeasurements(userId=10, measurement=[measurement]))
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

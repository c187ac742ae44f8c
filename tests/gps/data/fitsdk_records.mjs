// Reads FIT files with Garmin's FIT SDK for JavaScript (@garmin/fitsdk, which
// the build installs with npm beside this script) and prints as JSON what the
// FIT reader's tests compare with. For each file named on the command line:
//   {"file", "integrity": the SDK's checkIntegrity, "errors": what its read
//    reported, "records": every record message with both a latitude and a
//    longitude, as [latitude, longitude, altitude, enhancedAltitude,
//    timestamp] in semicircles, metres (the profile's scale and offset
//    applied) and seconds since 31 December 1989 UTC, null where absent,
//    "correlation": [timestamp, systemTimestamp] of the first
//    timestamp_correlation message, or null}.
import { Decoder, Stream } from '@garmin/fitsdk';
import fs from 'fs';

const readings = [];
for (const file of process.argv.slice(2)) {
    const bytes = fs.readFileSync(file);
    const integrity = new Decoder(Stream.fromBuffer(bytes)).checkIntegrity();
    const { messages, errors } = new Decoder(Stream.fromBuffer(bytes)).read({
        applyScaleAndOffset: true,
        expandSubFields: false,
        expandComponents: false,
        convertTypesToStrings: false,
        convertDateTimesToDates: false,
        mergeHeartRates: false,
    });
    const records = (messages.recordMesgs || [])
        .filter((record) => record.positionLat !== undefined && record.positionLong !== undefined)
        .map((record) => [record.positionLat, record.positionLong, record.altitude ?? null,
                          record.enhancedAltitude ?? null, record.timestamp ?? null]);
    const correlation = (messages.timestampCorrelationMesgs || [])
        .filter((message) => message.timestamp !== undefined && message.systemTimestamp !== undefined)
        .map((message) => [message.timestamp, message.systemTimestamp])[0] ?? null;
    readings.push({ file, integrity, errors: errors.map(String), records, correlation });
}
process.stdout.write(JSON.stringify(readings));

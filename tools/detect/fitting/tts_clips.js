// tts_clips.js OUT_DIR - synthetic voices for the detector's evaluation:
// announcements in ten languages, each spoken by eSpeak's voice for it
// (meSpeak, eSpeak built for JavaScript) at its usual pitch and speed, low
// and slow, and high and fast, written as OUT_DIR/<voice>-<variant>.wav
// (22050 Hz). make_corpus.py installs meSpeak from npm and runs this with
// NODE_PATH pointing at it.
const fs = require("fs");
const meSpeak = require("mespeak");
meSpeak.loadConfig(require("mespeak/src/mespeak_config.json"));

const texts = {
    "en/en-us":
        "Please hold the line while we connect your call. The number you have dialled is not " +
        "available at the moment. Thank you for calling, your call is important to us. Press " +
        "one for sales, two for support, or stay on the line to speak to an operator.",
    "en/en-sc":
        "The weather tomorrow will be cloudy with some rain in the north, and a light wind from " +
        "the west. Temperatures will reach twelve degrees in the afternoon.",
    "de": "Bitte warten Sie, Sie werden gleich verbunden. Der gewünschte Gesprächspartner ist " +
        "zurzeit nicht erreichbar. Vielen Dank für Ihren Anruf.",
    "fr": "Veuillez patienter, nous allons vous mettre en relation. Le numéro que vous avez " +
        "demandé n'est pas attribué. Merci de votre appel.",
    "es": "Por favor espere, su llamada será atendida en breve. El número marcado no existe. " +
        "Gracias por llamar.",
    "pl": "Proszę czekać, trwa łączenie rozmowy. Wybrany numer jest chwilowo niedostępny. " +
        "Dziękujemy za telefon.",
    "sv": "Var god vänta, ditt samtal kopplas strax. Numret du har ringt är inte i bruk. Tack " +
        "för att du ringde.",
    "hu": "Kérjük, tartsa a vonalat, hamarosan kapcsoljuk. A hívott szám jelenleg nem elérhető. " +
        "Köszönjük a hívását.",
    "cs": "Prosím čekejte, hovor bude brzy spojen. Volané číslo není dostupné. Děkujeme za " +
        "zavolání.",
    "tr": "Lütfen hatta kalın, görüşmeniz birazdan bağlanacak. Aradığınız numara şu anda " +
        "kullanılamıyor. Aradığınız için teşekkürler.",
};
const variants = [["normal", {}], ["low", {pitch: 25, speed: 150}], ["high", {pitch: 80, speed: 190}]];

const out = process.argv[2];
for (const [voice, text] of Object.entries(texts)) {
    meSpeak.loadVoice(require("mespeak/voices/" + voice + ".json"));
    for (const [name, options] of variants) {
        // Said twice, for clips of 11 to 33 s.
        const wav = meSpeak.speak(text + " " + text, Object.assign({rawdata: "buffer"}, options));
        fs.writeFileSync(out + "/" + voice.replace("/", "-") + "-" + name + ".wav", Buffer.from(wav));
    }
}
